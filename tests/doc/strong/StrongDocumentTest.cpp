// The vault document on both formats: round trips, saves that copy stored blocks, the tampering a
// strong vault must refuse through the document, and password changes with and without
// conversion.
#include "OperationsFixture.h"
#include "StrongTestKit.h"
#include "VaultTestKit.h"

#include <classic/ClassicLayout.h>
#include <VaultInspection.h>
#include <framework/Cancel.h>
#include <framework/Exceptions.h>

#include <atomic>
#include <brellik/BrellikEncoder.h>
#include <functional>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class StrongDocumentTest : public OperationsTest {
protected:
    // The files of StrongTestContents(), in that order.
    std::vector<CString> Sources()
    {
        std::vector<CString> paths;
        for (std::size_t i = 0; i < StrongTestContents().size(); ++i)
            paths.emplace_back(Source(Numbered("f", i), StrongTestContents()[i]));
        return paths;
    }

    // A vault of Sources() in the chosen format under password.
    void MakeVault(const std::string& path, bool strong, const std::string& password)
    {
        CBrellikDoc doc;
        doc.SetStrongKdf(kTestKdf);
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetPathName(path.c_str(), false);
        doc.SetNewVaultStrong(strong);
        ui.passwords = {password};
        ASSERT_TRUE(doc.AddFiles(Sources()));
        ASSERT_FALSE(doc.IsModified());
        ASSERT_EQ(doc.IsStrong(), strong);
    }

    bool Open(CBrellikDoc& doc, const std::string& path, const std::string& password, bool forChange = false)
    {
        doc.SetStrongKdf(kTestKdf);
        doc.SetOpenForChange(forChange);
        ui.passwords = {password};
        return doc.OpenDocumentFile(path.c_str()) != FALSE;
    }

    // Extracts every file of the open vault into a new folder; what came out, by name.
    std::map<std::string, std::string> ExtractEverything(CBrellikDoc& doc, const std::string& folder)
    {
        fs::create_directories(Scratch(folder));
        doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
        EXPECT_TRUE(doc.ExtractAll(Scratch(folder).c_str(), FALSE));
        EXPECT_FALSE(HasPartialFiles(Scratch(folder)));
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(Scratch(folder)))
            out[e.path().filename().string()] = ReadWholeFile(e.path().string());
        return out;
    }

    std::map<std::string, std::string> Originals() const
    {
        std::map<std::string, std::string> out;
        for (std::size_t i = 0; i < StrongTestContents().size(); ++i)
            out[Numbered("f", i)] = StrongTestContents()[i];
        return out;
    }
};

TEST_F(StrongDocumentTest, BothFormatsRoundTripAndSavesCopyStoredBlocks)
{
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "strong" : "classic");
        const std::string vault = Scratch(strong ? "strong.brl" : "classic.brl");
        MakeVault(vault, strong, kPassword);
        const std::string before = ReadWholeFile(vault);
        EXPECT_EQ(before.compare(0, sizeof kStrongMagic, reinterpret_cast<const char*>(kStrongMagic),
                                 sizeof kStrongMagic) == 0,
                  strong);

        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault, kPassword, true));
        EXPECT_EQ(doc.IsStrong(), strong);
        EXPECT_EQ(ExtractEverything(doc, strong ? "out-strong" : "out-classic"), Originals());
        EXPECT_TRUE(CheckVaultFile(doc, [](int) {}).sound);

        // A delete and an add: the stored blocks are copied into the new file as they are.
        ASSERT_TRUE(doc.DeleteEntry(1));
        ASSERT_TRUE(doc.AddFiles({Source("late", "added later")}));
        const std::string after = ReadWholeFile(vault);
        if (strong) {
            const auto [at, length] = StrongBlockAt(before, 0);
            EXPECT_EQ(after.substr(static_cast<std::size_t>(StrongContentStart(after)), length),
                      before.substr(at, length));
        }
        CBrellikDoc reopened;
        ASSERT_TRUE(Open(reopened, vault, kPassword));
        EXPECT_EQ(reopened.IsStrong(), strong);
        std::map<std::string, std::string> expected = Originals();
        expected.erase("f1");
        expected["late"] = "added later";
        EXPECT_EQ(ExtractEverything(reopened, strong ? "again-strong" : "again-classic"), expected);
        EXPECT_TRUE(CheckVaultFile(reopened, [](int) {}).sound);
    }
}

TEST_F(StrongDocumentTest, SourceSwappedForAFifoDuringTheSaveIsRefusedAtOnce)
{
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "strong" : "classic");
        const std::string vault = Scratch(strong ? "strong.brl" : "classic.brl");
        MakeVault(vault, strong, kPassword);
        const std::string before = ReadWholeFile(vault);
        const std::string a = Source(strong ? "new/sa" : "new/ca", Pattern(5000, 3));
        const std::string b = Source(strong ? "new/sb" : "new/cb", "bravo");
        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault, kPassword, true));

        // The save's first write (its tables) or the first read of a's content, whichever comes
        // first, is the moment: b was looked at already, and is opened only after it. A FIFO with
        // no writer would hold an open that waits for one forever.
        struct Swap {
            FileIdentity a;
            std::string b;
            std::atomic<bool> done{false};  // the hook may run on the save's worker threads
        } swap{AfxGetPathIdentity(a.c_str()), b};
        AfxSetFileFaultHook(
            [](FileOperation op, int fd, std::size_t, void* context) {
                auto* s = static_cast<Swap*>(context);
                const bool moment =
                    op == FileOperation::write || (op == FileOperation::read && AfxGetFileIdentity(fd).SameFile(s->a));
                if (moment && !s->done.exchange(true)) {
                    ::unlink(s->b.c_str());
                    ::mkfifo(s->b.c_str(), 0600);
                }
                return 0;
            },
            &swap);
        // Whoever does wait in such an open is let go (with nothing to read), so a fault shows
        // as a failed expectation below rather than as a test that never ends.
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            while (!stop.load()) {
                const int fd = ::open(b.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                ::usleep(1000);
            }
        });
        ui.events.clear();
        const BOOL added = doc.AddFiles({CString(a), CString(b)});
        stop.store(true);
        writer.join();
        AfxSetFileFaultHook(nullptr, nullptr);

        ASSERT_TRUE(swap.done);
        EXPECT_TRUE(added) << "the records stay, unsaved";
        EXPECT_TRUE(doc.IsModified());
        ASSERT_EQ(ui.Count("message"), 1);
        EXPECT_NE(ui.Texts("message")[0].find(b + " is no longer a regular file"), std::string::npos)
            << ui.Texts("message")[0];
        EXPECT_EQ(ReadWholeFile(vault), before);
        EXPECT_FALSE(HasPartialFiles(dir.path()));
    }
}

TEST_F(StrongDocumentTest, TheFirstSavesPromptChoosesTheFormatAndOnlyIt)
{
    for (const bool strong : {false, true}) {
        const std::string vault = Scratch(strong ? "chosen-strong.brl" : "chosen-classic.brl");
        CBrellikDoc doc;
        doc.SetStrongKdf(kTestKdf);
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetPathName(vault.c_str(), false);
        ui.strongFormat = strong;
        ui.newVaultPrompts = 0;
        ui.passwords = {kPassword};
        ASSERT_TRUE(doc.AddFiles({Source("one", "one")}));
        EXPECT_EQ(ui.newVaultPrompts, 1);
        EXPECT_EQ(doc.IsStrong(), strong);
        CBrellikDoc reopened;
        ASSERT_TRUE(Open(reopened, vault, kPassword));
        EXPECT_EQ(reopened.IsStrong(), strong);
    }
    // The single-file tools of an untitled vault ask a plain new password.
    CBrellikDoc untitled;
    ui.events.clear();
    ui.newVaultPrompts = 0;
    ui.passwords = {kPassword};
    ui.openNames = {Source("plain.txt", "plain")};
    ASSERT_TRUE(untitled.OnNewDocument());
    untitled.OnToolsEncryptFile();
    EXPECT_EQ(ui.newVaultPrompts, 0);
    EXPECT_EQ(ui.Count("password"), 1);
    EXPECT_FALSE(untitled.IsStrong());
}

TEST_F(StrongDocumentTest, ADocumentLeftAtItsCostsHashesAtTheFormatsOwn)
{
    // The one document test at the real costs: the others lower them through SetStrongKdf.
    const std::string vault = Scratch("real-costs.brl");
    {
        CBrellikDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetPathName(vault.c_str(), false);
        doc.SetNewVaultStrong(true);
        ui.passwords = {kPassword};
        ASSERT_TRUE(doc.AddFiles({Source("one", "one")}));
    }
    const std::string bytes = ReadWholeFile(vault);
    const CStrongHeader header = StoredStrongHeader(bytes);
    EXPECT_EQ(header.m_kdf.m_nOpsLimit, kStrongDefaultKdf.m_nOpsLimit);
    EXPECT_EQ(header.m_kdf.m_nMemKiB, kStrongDefaultKdf.m_nMemKiB);
    CBrellikDoc reopened;
    ASSERT_TRUE(Open(reopened, vault, kPassword));
    EXPECT_EQ(reopened.m_files.GetSize(), 1);
}

TEST_F(StrongDocumentTest, StrongVaultsOfTheSameContentAndPasswordDiffer)
{
    MakeVault(Scratch("one.brl"), true, kPassword);
    MakeVault(Scratch("two.brl"), true, kPassword);
    const std::string one = ReadWholeFile(Scratch("one.brl"));
    const std::string two = ReadWholeFile(Scratch("two.brl"));
    ASSERT_EQ(one.size(), two.size());
    for (std::size_t block = 0; block < StrongTestContents().size(); ++block) {
        const auto [at, length] = StrongBlockAt(one, block);
        EXPECT_NE(one.substr(at, length), two.substr(at, length)) << block;
    }
    EXPECT_NE(one.substr(0, kStrongContentStart), two.substr(0, kStrongContentStart));
}

TEST_F(StrongDocumentTest, TamperingIsRefusedByVerifyAndExtractionWritesNothingDamaged)
{
    MakeVault(Scratch("v.brl"), true, kPassword);
    MakeVault(Scratch("other.brl"), true, kPassword);
    const std::string vault = ReadWholeFile(Scratch("v.brl"));
    const std::string other = ReadWholeFile(Scratch("other.brl"));
    int n = 0;
    for (const StrongTampering& c : StrongTamperings(vault, other)) {
        SCOPED_TRACE(c.what);
        const std::string path = Scratch(Numbered("t", ++n) + ".brl");
        std::string changed = vault;
        c.change(changed);
        WriteWholeFile(path, changed);
        ui.events.clear();
        CBrellikDoc doc;
        if (!Open(doc, path, kPassword)) {
            EXPECT_GE(ui.Count("message"), 1);  // refused on opening, with a message
            continue;
        }
        const VaultCheck check = CheckVaultFile(doc, [](int) {});
        EXPECT_FALSE(check.sound);
        EXPECT_NE(check.problem.Find("is damaged"), -1) << check.problem.str();
        // Whatever comes out is exactly what went in; the damaged files do not come out.
        const std::map<std::string, std::string> out = ExtractEverything(doc, Numbered("out", n));
        EXPECT_LT(out.size(), StrongTestContents().size());
        for (const auto& [name, content] : out)
            EXPECT_EQ(content, Originals()[name]) << name;
    }
}

TEST_F(StrongDocumentTest, PasswordChangesKeepEveryFileAndRetireTheOldPassword)
{
    const struct {
        const char* what;
        bool strong;
        bool toStrong;
        bool newKey;
    } cases[] = {{"classic", false, false, false},
                 {"classic to strong", false, true, false},
                 {"strong", true, false, false},
                 {"strong with a new vault key", true, false, true},
                 {"classic with a new vault key", false, false, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string vault = Scratch(Numbered("p", ++n) + ".brl");
        MakeVault(vault, c.strong, "old");
        const std::string before = ReadWholeFile(vault);
        {
            CBrellikDoc doc;
            ASSERT_TRUE(Open(doc, vault, "old", true));
            ASSERT_TRUE(doc.ChangePassword("new", c.toStrong, c.newKey));
            EXPECT_EQ(doc.IsStrong(), c.strong || c.toStrong);
            // The document goes on under the new password: another save needs no question.
            ASSERT_TRUE(doc.AddFiles({Source(Numbered("more", n), "more")}));
            EXPECT_TRUE(ui.passwords.empty());
        }
        ui.events.clear();
        CBrellikDoc refused;
        EXPECT_FALSE(Open(refused, vault, "old"));
        EXPECT_EQ(ui.Texts("message"), std::vector<std::string>{kInvalidSignatureMessage});

        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault, "new"));
        EXPECT_EQ(doc.IsStrong(), c.strong || c.toStrong);
        std::map<std::string, std::string> expected = Originals();
        expected[Numbered("more", n)] = "more";
        EXPECT_EQ(ExtractEverything(doc, Numbered("pout", n)), expected);
        EXPECT_TRUE(CheckVaultFile(doc, [](int) {}).sound);
        if (c.strong) {
            // A strong vault wraps its key anew and keeps its content blocks, unless its key is
            // replaced: then every block is sealed again.
            const auto [at, length] = StrongBlockAt(before, 0);
            const std::string after = ReadWholeFile(vault);
            EXPECT_EQ(after.substr(static_cast<std::size_t>(StrongContentStart(after)), length) ==
                          before.substr(at, length),
                      !c.newKey);
        }
    }
}

TEST_F(StrongDocumentTest, AClassicVaultEncryptedAgainIsTheVaultTheNewPasswordMakes)
{
    MakeVault(Scratch("changed.brl"), false, "old");
    MakeVault(Scratch("fresh.brl"), false, "new");
    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc, Scratch("changed.brl"), "old", true));
    ASSERT_TRUE(doc.ChangePassword("new", false));
    EXPECT_TRUE(ReadWholeFile(Scratch("changed.brl")) == ReadWholeFile(Scratch("fresh.brl")));
}

TEST_F(StrongDocumentTest, AVersionTwoVaultConvertedKeepsItsFolderTree)
{
    // Version 2 stores no folder paths: the strong catalogue must hold the ones put together.
    const std::string vault = Scratch("old.brl");
    WriteVault(vault, "old", 2, {{"top.txt", "top", -1}, {"deep.txt", "deep", 1}},
               {{"Docs", -1, "", false}, {"Sub", 0, "", false}});
    {
        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault, "old", true));
        ASSERT_TRUE(doc.ChangePassword("new", true));
    }
    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc, vault, "new"));
    ASSERT_TRUE(doc.IsStrong());
    ASSERT_EQ(doc.m_folders.GetSize(), 2);
    EXPECT_EQ(doc.m_folders[1].m_strPath.str(), "Docs\\Sub");
    EXPECT_EQ(StoredPathOf(doc, 1).str(), "Docs\\Sub\\deep.txt");
    fs::create_directories(Scratch("tree"));
    ASSERT_TRUE(doc.ExtractAll(Scratch("tree").c_str(), FALSE));
    EXPECT_EQ(ReadWholeFile(Scratch("tree/Docs/Sub/deep.txt")), "deep");
    EXPECT_EQ(ReadWholeFile(Scratch("tree/top.txt")), "top");
}

TEST_F(StrongDocumentTest, AFailedPasswordChangeLeavesTheOldVault)
{
    const struct {
        const char* what;
        bool strong;
        bool toStrong;
        bool newKey;
    } cases[] = {{"classic", false, false, false},
                 {"classic to strong", false, true, false},
                 {"strong", true, false, false},
                 {"strong with a new vault key", true, false, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string vault = Scratch(Numbered("f", ++n) + ".brl");
        MakeVault(vault, c.strong, "old");
        const std::string before = ReadWholeFile(vault);
        {
            CBrellikDoc doc;
            ASSERT_TRUE(Open(doc, vault, "old", true));
            {
                DiskFull full;
                EXPECT_FALSE(doc.ChangePassword("new", c.toStrong, c.newKey));
            }
            EXPECT_EQ(doc.IsStrong(), c.strong);
            // The document still holds the old vault and its password.
            EXPECT_TRUE(CheckVaultFile(doc, [](int) {}).sound);
        }
        EXPECT_TRUE(ReadWholeFile(vault) == before);
        EXPECT_FALSE(HasPartialFiles(dir.path()));
        CBrellikDoc doc;
        EXPECT_TRUE(Open(doc, vault, "old"));
    }
}

// What the old password and a copy of the vault from before a password change still open. A
// plain change wraps the same vault key, so the old header gives the key of every catalogue and
// block written since; a new vault key leaves the old header nothing of the new file.
TEST_F(StrongDocumentTest, TheOldPasswordAndAnOldCopyOpenNothingSavedAfterANewVaultKey)
{
    for (const bool newKey : {false, true}) {
        SCOPED_TRACE(newKey ? "new vault key" : "plain change");
        const std::string vault = Scratch(newKey ? "rekeyed.brl" : "rewrapped.brl");
        MakeVault(vault, true, "old");
        const std::string before = ReadWholeFile(vault);
        {
            CBrellikDoc doc;
            ASSERT_TRUE(Open(doc, vault, "old", true));
            ASSERT_TRUE(doc.ChangePassword("new", false, newKey));
            ASSERT_TRUE(doc.AddFiles({Source(newKey ? "later1" : "later0", "added after the change")}));
        }
        const std::string after = ReadWholeFile(vault);

        MemoryFile oldCopy(before);
        CStrongVaultImage oldImage;
        ASSERT_EQ(ReadStrongHeader(oldCopy, oldImage), StrongStatus::ok);
        CStrongKey oldKey;
        ASSERT_EQ(UnwrapStrongVaultKey(oldImage.m_header, "old", oldKey), StrongStatus::ok);
        MemoryFile current(after);
        CStrongVaultImage image;
        ASSERT_EQ(ReadStrongHeader(current, image), StrongStatus::ok);
        EXPECT_EQ(ReadStrongCatalogue(current, oldKey, image), newKey ? StrongStatus::damaged : StrongStatus::ok);
        // Its blocks, the one added since among them, under the old key.
        CStrongVaultImage opened;
        CStrongKey key;
        ASSERT_EQ(OpenStrongVaultFile(current, "new", opened, key), StrongStatus::ok);
        const std::vector<ULONGLONG> offsets = opened.BlockOffsets();
        ASSERT_EQ(offsets.size(), StrongTestContents().size() + 1);
        for (std::size_t i = 0; i < offsets.size(); ++i)
            EXPECT_EQ(ReadStrongBlock(current, offsets[i], opened.m_catalogue.m_blocks[i], oldKey,
                                      [](const BYTE*, std::size_t) {}),
                      newKey ? StrongStatus::damaged : StrongStatus::ok)
                << i;
        // The old header put in front of the new file opens nothing either.
        const std::string spliced = before.substr(0, kStrongContentStart) + after.substr(kStrongContentStart);
        EXPECT_EQ(ReadStrongVault(spliced, "old").status, StrongStatus::damaged);
        EXPECT_EQ(ReadStrongVault(after, "new").status, StrongStatus::ok);
    }
}

// A block that does not verify stops a save with a new vault key: damage is never sealed as sound.
TEST_F(StrongDocumentTest, ANewVaultKeyRefusesToSealADamagedBlock)
{
    const std::string vault = Scratch("damaged.brl");
    MakeVault(vault, true, "old");
    std::string bytes = ReadWholeFile(vault);
    const auto [at, length] = StrongBlockAt(bytes, 1);
    bytes[at + length / 2] ^= 1;
    WriteWholeFile(vault, bytes);
    {
        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault, "old", true));
        EXPECT_FALSE(doc.ChangePassword("new", false, true));
    }
    EXPECT_TRUE(ReadWholeFile(vault) == bytes);
    EXPECT_FALSE(HasPartialFiles(dir.path()));
}

}  // namespace

// A strong vault's password never makes the cheap classic key: the single-file tools ask for a
// password of their own, however the vault came to be open. A classic vault's key serves them.
TEST_F(StrongDocumentTest, TheToolsOfAStrongVaultAskForTheirOwnPassword)
{
    const std::string strongVault = Scratch("tools-strong.brl");
    const std::string classicVault = Scratch("tools-classic.brl");
    MakeVault(strongVault, true, kPassword);
    MakeVault(classicVault, false, kPassword);
    const std::string plain = "a single file";
    const std::string source = Source("single.txt", plain);
    const auto encryptedUnder = [&](const char* password) {
        CBrellikAESEncoder encoder;
        EXPECT_TRUE(encoder.Init(password));
        std::string bytes = ReadWholeFile(source + ".Enc");
        EXPECT_TRUE(encoder.Decrypt(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
        return bytes.substr(0, plain.size());
    };
    const struct {
        const char* what;
        std::function<void(CBrellikDoc&)> open;
    } ways[] = {
        {"opened", [&](CBrellikDoc& doc) { ASSERT_TRUE(Open(doc, strongVault, kPassword, true)); }},
        {"password changed",
         [&](CBrellikDoc& doc) {
             ASSERT_TRUE(Open(doc, strongVault, kPassword, true));
             ASSERT_TRUE(doc.ChangePassword("changed", false));
             ASSERT_TRUE(doc.ChangePassword(kPassword, false));
         }},
        {"converted",
         [&](CBrellikDoc& doc) {
             const std::string copy = Scratch("tools-converted.brl");
             fs::copy_file(classicVault, copy, fs::copy_options::overwrite_existing);
             ASSERT_TRUE(Open(doc, copy, kPassword, true));
             ASSERT_TRUE(doc.ChangePassword(kPassword, true));
         }},
        {"created",
         [&](CBrellikDoc& doc) {
             doc.SetStrongKdf(kTestKdf);
             ASSERT_TRUE(doc.OnNewDocument());
             doc.SetPathName(Scratch("tools-new.brl").c_str(), false);
             doc.SetNewVaultStrong(true);
             ui.passwords = {kPassword};
             ASSERT_TRUE(doc.AddFiles({Source("one", "one")}));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        CBrellikDoc doc;
        way.open(doc);
        ASSERT_TRUE(doc.IsStrong());
        EXPECT_FALSE(doc.HasEncoder()) << "a classic key was made from the vault's password";
        doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
        for (int round = 0; round < 2; ++round) {  // asked each time, never kept
            ui.events.clear();
            ui.passwordPurposes.clear();
            ui.passwordVaults.clear();
            ui.passwords = {"tool password"};
            ui.openNames = {source};
            doc.OnToolsEncryptFile();
            EXPECT_EQ(ui.Count("password"), 1);
            EXPECT_EQ(ui.passwordPurposes, std::vector<PasswordPurpose>{PasswordPurpose::createVault});
            EXPECT_EQ(ui.passwordVaults, std::vector<std::string>{"single.txt"});
            EXPECT_EQ(encryptedUnder("tool password"), plain);
        }
        ui.passwords = {"tool password"};
        ui.openNames = {source + ".Enc"};
        ui.passwordPurposes.clear();
        doc.OnToolsDecryptFile();
        EXPECT_EQ(ui.passwordPurposes, std::vector<PasswordPurpose>{PasswordPurpose::openVault});
        EXPECT_EQ(ReadWholeFile(source + ".Enc.Dec").substr(0, plain.size()), plain);
        EXPECT_FALSE(doc.HasEncoder());
        EXPECT_TRUE(ui.passwords.empty());
        // The vault still saves under its own key without a question.
        ASSERT_TRUE(doc.AddFiles({Source(std::string("later-") + way.what, "later")}));
        EXPECT_TRUE(ui.passwords.empty());
    }

    // A classic vault's key serves the tools, as it always did: no question.
    CBrellikDoc classic;
    ASSERT_TRUE(Open(classic, classicVault, kPassword));
    classic.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
    ui.events.clear();
    ui.openNames = {source};
    classic.OnToolsEncryptFile();
    EXPECT_EQ(ui.Count("password"), 0);
    EXPECT_EQ(encryptedUnder(kPassword), plain);
}

namespace {

// A strong vault of the earlier version: two small files, made with kTestKdf under kPassword.
const std::string kVersion4Vault = std::string(BRELLIK_TEST_DATA_DIR) + "/strong/version4.brl";

// The bytes of a strong vault with both header slots blanked: what an appending save must leave.
std::string WithoutSlots(std::string bytes)
{
    for (const std::size_t at : kStrongSlotAt)
        bytes.replace(at, kStrongSlotBytes, kStrongSlotBytes, '\0');
    return bytes;
}

DWORD LeadVersion(const std::string& bytes) { return static_cast<BYTE>(bytes[8]) | static_cast<BYTE>(bytes[9]) << 8; }

TEST_F(StrongDocumentTest, TheGenerationNamesTheStrongVaultAndItsSaves)
{
    const std::string classic = Scratch("classic.brl");
    MakeVault(classic, false, kPassword);
    CBrellikDoc classicDoc;
    ASSERT_TRUE(Open(classicDoc, classic, kPassword));
    EXPECT_FALSE(classicDoc.VaultGeneration().has_value());

    // The earlier version has no counter: it counts as 0, under the identity its header holds.
    const std::string vault = Scratch("v4.brl");
    fs::copy_file(kVersion4Vault, vault);
    const std::string stored = ReadWholeFile(vault);
    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc, vault, kPassword, true));
    const std::optional<CVaultGeneration> first = doc.VaultGeneration();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(std::string(first->identity.begin(), first->identity.end()), stored.substr(48, kStrongVaultIdBytes));
    EXPECT_EQ(first->nSaveCounter, 0u);
    EXPECT_EQ(doc.FileVersion(), STRONG_VAULT_VERSION_4);

    // Its next save writes the current version, the identity kept and the counter raised; every
    // save after raises it again.
    ASSERT_TRUE(doc.AddFiles({Source("charlie.txt", "charlie")}));
    EXPECT_EQ(LeadVersion(ReadWholeFile(vault)), STRONG_VAULT_VERSION);
    EXPECT_EQ(doc.FileVersion(), STRONG_VAULT_VERSION);
    ASSERT_TRUE(doc.VaultGeneration().has_value());
    EXPECT_EQ(doc.VaultGeneration()->identity, first->identity);
    EXPECT_EQ(doc.VaultGeneration()->nSaveCounter, 1u);
    ASSERT_TRUE(doc.DeleteEntry(0));
    EXPECT_EQ(doc.VaultGeneration()->nSaveCounter, 2u);

    CBrellikDoc reopened;
    ASSERT_TRUE(Open(reopened, vault, kPassword));
    EXPECT_EQ(reopened.VaultGeneration()->nSaveCounter, 2u);
    EXPECT_EQ(reopened.VaultGeneration()->identity, first->identity);
    EXPECT_EQ(ExtractEverything(reopened, "out"),
              (std::map<std::string, std::string>{{"bravo.txt", "bravo bravo"}, {"charlie.txt", "charlie"}}));
}

TEST_F(StrongDocumentTest, ASaveAppendsWhatChangedAndLeftSpaceIsReclaimed)
{
    const std::string vault = Scratch("v.brl");
    MakeVault(vault, true, kPassword);
    const std::string before = ReadWholeFile(vault);
    {
        // An add writes the new block and a catalogue after what is there: the bytes before
        // stay, and the vault grows by little more than the new file.
        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault, kPassword, true));
        ASSERT_TRUE(doc.AddFiles({Source("late", "added later")}));
    }
    const std::string added = ReadWholeFile(vault);
    EXPECT_EQ(WithoutSlots(added).substr(0, before.size()), WithoutSlots(before));
    EXPECT_LT(added.size() - before.size(), 8u * 1024);

    // Leftovers of a save that did not finish are passed over, and the next save writes over
    // them.
    WriteWholeFile(vault, added + std::string(5000, 'x'));
    CBrellikDoc again;
    ASSERT_TRUE(Open(again, vault, kPassword, true));
    std::map<std::string, std::string> expected = Originals();
    expected["late"] = "added later";
    EXPECT_EQ(ExtractEverything(again, "out1"), expected);
    ASSERT_TRUE(again.DeleteEntry(0));
    expected.erase("f0");
    const std::string deleted = ReadWholeFile(vault);
    EXPECT_EQ(WithoutSlots(deleted).substr(0, added.size()), WithoutSlots(added));
    EXPECT_LT(deleted.size(), added.size() + 4u * 1024);

    // Deleting the large file (first now) leaves most of the vault unused: the save writes it
    // anew.
    ASSERT_TRUE(again.DeleteEntry(0));
    expected.erase("f1");
    const std::string rewritten = ReadWholeFile(vault);
    EXPECT_LT(rewritten.size(), 2 * kStrongContentStart + 4u * 1024);
    EXPECT_EQ(ExtractEverything(again, "out2"), expected);

    // Compaction writes it anew on request, and a refusal leaves a classic vault alone.
    ASSERT_TRUE(again.AddFiles({Source("more", "more")}));
    ASSERT_TRUE(again.DeleteEntry(again.m_files.GetSize() - 1));
    const ULONGLONG loose = ReadWholeFile(vault).size();
    ASSERT_TRUE(again.Compact());
    EXPECT_LT(ReadWholeFile(vault).size(), loose);
    EXPECT_EQ(ReadWholeFile(vault).size(), rewritten.size());
    CBrellikDoc reopened;
    ASSERT_TRUE(Open(reopened, vault, kPassword));
    EXPECT_EQ(ExtractEverything(reopened, "out3"), expected);
    EXPECT_TRUE(CheckVaultFile(reopened, [](int) {}).sound);

    const std::string classic = Scratch("c.brl");
    MakeVault(classic, false, kPassword);
    CBrellikDoc classicDoc;
    ASSERT_TRUE(Open(classicDoc, classic, kPassword, true));
    const std::string classicBytes = ReadWholeFile(classic);
    ui.events.clear();
    EXPECT_FALSE(classicDoc.Compact());
    EXPECT_EQ(ui.Count("message") + ui.Count("error"), 1);
    EXPECT_EQ(ReadWholeFile(classic), classicBytes);
}

TEST_F(StrongDocumentTest, AReaderOfTheOldStateReadsItsBytesThroughAnAppendingSave)
{
    const std::string vault = Scratch("v.brl");
    MakeVault(vault, true, kPassword);
    CFile file;
    ASSERT_TRUE(file.Open(vault.c_str(), CFile::modeRead));
    CStrongVaultImage image;
    CStrongKey key;
    ASSERT_EQ(OpenStrongVaultFile(file, kPassword, image, key), StrongStatus::ok);

    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc, vault, kPassword, true));
    ASSERT_TRUE(doc.DeleteEntry(2));
    ASSERT_TRUE(doc.AddFiles({Source("late", "added later")}));
    for (std::size_t i = 0; i < image.m_catalogue.m_blocks.size(); ++i) {
        std::string content;
        EXPECT_EQ(ReadStrongBlock(
                      file, image.BlockOffsets()[i], image.m_catalogue.m_blocks[i], key,
                      [&](const BYTE* data, std::size_t n) { content.append(reinterpret_cast<const char*>(data), n); }),
                  StrongStatus::ok);
        EXPECT_EQ(content, StrongTestContents()[i]) << i;
    }
}

TEST_F(StrongDocumentTest, ADamagedSlotOpensTheEarlierSaveAndTheCheckSaysSo)
{
    // Two saves fill both slots; the newer one damaged, the vault opens as the earlier save left
    // it and the check does not call it sound. A slot never written is no damage.
    const std::string vault = Scratch("v.brl");
    MakeVault(vault, true, kPassword);
    {
        CBrellikDoc doc;
        ASSERT_TRUE(Open(doc, vault, kPassword, true));
        EXPECT_TRUE(CheckVaultFile(doc, [](int) {}).sound);
        ASSERT_TRUE(doc.AddFiles({Source("later.txt", "added later")}));
        ASSERT_TRUE(CheckVaultFile(doc, [](int) {}).sound);
        ASSERT_TRUE(doc.VaultGeneration().has_value());
        const std::size_t newer = kStrongSlotAt[doc.VaultGeneration()->nSaveCounter % 2];
        std::string bytes = ReadWholeFile(vault);
        bytes[newer + 20] = char(bytes[newer + 20] ^ 0x01);
        WriteWholeFile(vault, bytes);
    }
    CBrellikDoc reopened;
    ASSERT_TRUE(Open(reopened, vault, kPassword));
    const std::map<std::string, std::string> files = ExtractEverything(reopened, "out");
    EXPECT_EQ(files.count("later.txt"), 0u);
    const VaultCheck check = CheckVaultFile(reopened, [](int) {});
    EXPECT_FALSE(check.sound);
    EXPECT_NE(check.problem.str().find("header slots is damaged"), std::string::npos) << check.problem.str();
}

TEST_F(StrongDocumentTest, OneNamePerFolder)
{
    // A strong vault cannot keep a file and a folder of one name in one folder: the second is
    // refused, saying so, and nothing is written. (A file meeting a file is the duplicate
    // question's.)
    const std::string vault = Scratch("v.brl");
    MakeVault(vault, true, kPassword);
    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc, vault, kPassword, true));
    const std::string before = ReadWholeFile(vault);
    ui.events.clear();
    fs::create_directories(Scratch("tree/f1"));
    EXPECT_FALSE(doc.AddFiles({CString(Scratch("tree/f1"))}));
    EXPECT_EQ(ReadWholeFile(vault), before);
    std::string said;
    for (const char* kind : {"message", "error"})
        for (const std::string& text : ui.Texts(kind))
            said += text;
    EXPECT_NE(said.find("already holds an entry of this name"), std::string::npos) << said;
    // And the other way round: a file named as a folder the vault holds.
    fs::create_directories(Scratch("tree/box"));
    WriteWholeFile(Scratch("tree/box/inside"), "in the box");
    ASSERT_TRUE(doc.AddFiles({CString(Scratch("tree/box"))}));
    const std::string withBox = ReadWholeFile(vault);
    EXPECT_FALSE(doc.AddFiles({Source("loose/box", "a file named as the folder")}));
    EXPECT_EQ(ReadWholeFile(vault), withBox);

    // A classic vault may hold such entries; made strong, the later ones are renamed and nothing
    // is lost.
    const std::string classic = Scratch("c.brl");
    {
        CBrellikDoc made;
        ASSERT_TRUE(made.OnNewDocument());
        made.SetPathName(classic.c_str(), false);
        made.SetNewVaultStrong(false);
        ui.passwords = {kPassword};
        ASSERT_TRUE(made.AddFiles({Source("a/dup.txt", "one"), Source("b/dup-b.txt", "two"), Source("c/dup-c.txt", "3"),
                                   Source("dup (2).txt", "taken")}));
        // The add never makes two of one name; a classic vault written elsewhere may hold them.
        made.m_files[1].m_strName = "dup.txt";
        made.m_files[2].m_strName = "dup.txt";
        made.SetModifiedFlag(TRUE);
        ASSERT_TRUE(made.OnSaveDocument(classic.c_str()));
    }
    CBrellikDoc converting;
    ASSERT_TRUE(Open(converting, classic, kPassword, true));
    converting.SetStrongKdf(kTestKdf);
    ASSERT_TRUE(converting.ChangePassword("new", true));
    CBrellikDoc converted;
    ASSERT_TRUE(Open(converted, classic, "new"));
    EXPECT_TRUE(converted.IsStrong());
    EXPECT_EQ(ExtractEverything(converted, "out"),
              (std::map<std::string, std::string>{
                  {"dup.txt", "one"}, {"dup (3).txt", "two"}, {"dup (4).txt", "3"}, {"dup (2).txt", "taken"}}));
}

}  // namespace
// A cancel while several runs of a large file are being read, sealed or opened and written at
// once: the save leaves the vault file as it was and nothing beside it; the extraction leaves no
// partial file; the next commands run whole.
TEST_F(StrongDocumentTest, ACancelInTheMiddleOfTheRunsInFlightLeavesNothing)
{
    MakeVault(Scratch("v.brl"), true, kPassword);
    const std::string big = Pattern(13u << 20, 3);  // four runs in flight and more
    const std::string source = Source("big.bin", big);
    const std::string before = ReadWholeFile(Scratch("v.brl"));
    const std::set<std::string> tree = TreeOf(dir.path());
    CBrellikDoc doc;
    ASSERT_TRUE(Open(doc, Scratch("v.brl"), kPassword, true));
    for (const int reports : {1, 2}) {
        ui.cancelAfterReports = reports;
        {
            CCancellableCommand cancellable(doc);
            (void)doc.AddFile(source.c_str(), -1);
            EXPECT_TRUE(AfxIsCancelRequested()) << reports;
        }
        AfxClearCancel();
        ui.cancelAfterReports = 0;
        EXPECT_TRUE(ReadWholeFile(Scratch("v.brl")) == before) << reports;
        EXPECT_EQ(TreeOf(dir.path()), tree) << reports;
    }
    ASSERT_TRUE(doc.AddFile(source.c_str(), -1));
    ASSERT_FALSE(doc.IsModified());
    const int index = doc.m_files.GetSize() - 1;

    CBrellikDoc reader;
    ASSERT_TRUE(Open(reader, Scratch("v.brl"), kPassword));
    ui.cancelAfterReports = 2;
    EXPECT_THROW(reader.ExtractFile(index, Scratch("out.bin").c_str()), CUserException);
    AfxClearCancel();
    ui.cancelAfterReports = 0;
    EXPECT_FALSE(fs::exists(Scratch("out.bin")));
    EXPECT_FALSE(HasPartialFiles(dir.path()));
    ASSERT_TRUE(reader.ExtractFile(index, Scratch("out.bin").c_str()));
    EXPECT_TRUE(ReadWholeFile(Scratch("out.bin")) == big);
}
