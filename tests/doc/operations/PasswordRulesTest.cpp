// Passwords that would be cut or would protect nothing are refused; a vault made elsewhere
// with an empty password still opens.
#include "OperationsFixture.h"

#include <cstdint>
#include <brellik/BrellikEncoder.h>

namespace fs = std::filesystem;

TEST_F(OperationsTest, PasswordsThatProtectNothingOrWouldBeCutAreRefused)
{
    struct Case {
        std::string password;
        const char* said;
    };
    const Case cases[] = {
        {std::string("secret\0one", 10), "The password holds a NUL byte, which cannot be part of a password."},
        {"", "The password is empty: an empty password protects nothing."},
    };
    const std::string src = Source("a.txt", "a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // A new vault.
        CBrellikDoc doc;
        StartVault(doc, Scratch("new.brl"));
        ui.events.clear();
        ui.passwords = {c.password};
        EXPECT_FALSE(doc.AddFile(src.c_str(), -1) && !doc.IsModified());
        EXPECT_FALSE(fs::exists(Scratch("new.brl")));
        EXPECT_EQ(ui.Texts("message"), std::vector<std::string>{c.said});
        // A new .Enc file.
        CBrellikDoc tool;
        ASSERT_TRUE(tool.OnNewDocument());
        ui.events.clear();
        ui.passwords = {c.password};
        ui.openNames = {src};
        EXPECT_THROW(tool.OnToolsEncryptFile(), CUserException);
        EXPECT_FALSE(fs::exists(src + ".Enc"));
        EXPECT_EQ(ui.Texts("message"), std::vector<std::string>{c.said});
    }

    // "secret" must not open a vault made with "secret\0one" either: the NUL never gets in.
    CBrellikDoc maker;
    StartVault(maker, Scratch("v.brl"));
    ui.passwords = {"secret"};
    ASSERT_TRUE(maker.AddFile(src.c_str(), -1));
    CBrellikDoc opener;
    ui.events.clear();
    ui.passwords = {std::string("secret\0one", 10)};
    EXPECT_FALSE(opener.OpenDocumentFile(Scratch("v.brl").c_str()));
    EXPECT_EQ(ui.Count("message"), 1);
}

TEST_F(OperationsTest, VaultAndEncFileMadeElsewhereWithAnEmptyPasswordStillOpen)
{
    const std::string src = Source("a.txt", "made elsewhere");
    {
        CBrellikDoc maker;
        ASSERT_TRUE(maker.OnNewDocument());
        maker.m_pEncoder = std::make_unique<CBrellikAESEncoder>();  // as another program would have keyed it
        ASSERT_TRUE(maker.m_pEncoder->Init(""));
        maker.SetPathName(Scratch("empty.brl").c_str(), false);
        ASSERT_TRUE(maker.AddFile(src.c_str(), -1));
        ui.openNames = {src};
        maker.OnToolsEncryptFile();
        ASSERT_TRUE(fs::exists(src + ".Enc"));
    }

    CBrellikDoc doc;
    ui.events.clear();
    ui.passwords = {""};
    ASSERT_TRUE(doc.OpenDocumentFile(Scratch("empty.brl").c_str()));
    ASSERT_TRUE(doc.ExtractFile(0, Scratch("out.txt").c_str()));
    EXPECT_EQ(ReadWholeFile(Scratch("out.txt")), "made elsewhere");

    CBrellikDoc tool;
    ASSERT_TRUE(tool.OnNewDocument());
    ui.passwords = {""};
    ui.openNames = {src + ".Enc"};
    tool.OnToolsDecryptFile();
    EXPECT_EQ(ReadWholeFile(src + ".Enc.Dec").substr(0, 14), "made elsewhere");
    EXPECT_EQ(ui.Count("message"), 0);
}

TEST_F(OperationsTest, AWrongPasswordIsAskedForAgainAndDamageIsToldAtOnce)
{
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "strong" : "classic");
        const std::string vault = Scratch(strong ? "s.brl" : "c.brl");
        {
            CBrellikDoc doc;
            doc.SetStrongKdf({kStrongMinOpsLimit, kStrongMinMemKiB});
            StartVault(doc, vault);
            doc.SetNewVaultStrong(strong);
            ASSERT_TRUE(doc.AddFile(Source("a.txt", "a").c_str(), -1));
            ASSERT_EQ(doc.IsStrong(), strong);
        }
        ui.events.clear();
        ui.retriedTexts.clear();
        ui.passwordTries = 3;
        ui.passwords = {"bad", "worse", kPassword};
        CBrellikDoc doc;
        doc.SetStrongKdf({kStrongMinOpsLimit, kStrongMinMemKiB});  // no word about cheap costs
        doc.SetOpenForChange(false);
        ASSERT_TRUE(doc.OpenDocumentFile(vault.c_str()));
        EXPECT_EQ(ui.Texts("password-retry"),
                  (std::vector<std::string>{"Wrong password for " + fs::path(vault).filename().string(),
                                            "Wrong password for " + fs::path(vault).filename().string()}));
        EXPECT_EQ(ui.retriedTexts, (std::vector<std::string>{"bad", "worse"}));
        EXPECT_EQ(ui.Count("message"), 0);

        // Three wrong ones: the message, once.
        ui.events.clear();
        ui.passwords = {"1", "2", "3"};
        CBrellikDoc wrong;
        wrong.SetOpenForChange(false);
        EXPECT_FALSE(wrong.OpenDocumentFile(vault.c_str()));
        EXPECT_EQ(ui.Count("password-retry"), 2);
        EXPECT_EQ(ui.Texts("message"), (std::vector<std::string>{"Invalid File Signature"}));
    }
    // A strong vault whose catalogue is damaged says so at the first, right, password.
    std::string bytes = ReadWholeFile(Scratch("s.brl"));
    // The catalogue the slot with the higher save counter names (slots at 4096 and 8192; counter
    // at 152 and catalogue offset at 160 in a slot), a byte inside its sealed part.
    const auto u64At = [&](std::size_t at) {
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    const std::size_t slot = u64At(4096 + 152) >= u64At(8192 + 152) ? 4096 : 8192;
    const std::size_t sealedCatalogue = u64At(slot + 160) + 64;
    ASSERT_LT(sealedCatalogue, bytes.size());
    bytes[sealedCatalogue] = char(bytes[sealedCatalogue] ^ 0x40);
    WriteWholeFile(Scratch("s.brl"), bytes);
    ui.events.clear();
    ui.passwords = {kPassword};
    CBrellikDoc damaged;
    damaged.SetOpenForChange(false);
    EXPECT_FALSE(damaged.OpenDocumentFile(Scratch("s.brl").c_str()));
    EXPECT_EQ(ui.Count("password-retry"), 0);
    ASSERT_EQ(ui.Count("message"), 1);
    EXPECT_NE(ui.Texts("message")[0].find("is damaged"), std::string::npos) << ui.Texts("message")[0];
}
