// The tool commands: encrypting one file to ".Enc", decrypting to ".Dec", and File Hash.
#include "OperationsFixture.h"

#include <Resource.h>
#include <brellik/BrellikEncoder.h>
#include <framework/Exceptions.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string PaddedTo16(std::string s)
{
    s.resize((s.size() + 15) & ~std::size_t(15), '\0');
    return s;
}

// The ".Enc" form: one CBC chain from the password's initial vector over the zero-padded bytes.
std::string EncryptedWhole(const std::string& plain, const char* password)
{
    CBrellikAESEncoder encoder;
    EXPECT_TRUE(encoder.Init(password));
    std::string s = PaddedTo16(plain);
    if (!s.empty()) {
        EXPECT_TRUE(encoder.Encrypt(reinterpret_cast<BYTE*>(s.data()), static_cast<UINT>(s.size())));
    }
    return s;
}

// The kinds of the events, in order, leaving out the wait cursor.
std::vector<std::string> Kinds(const ScriptedUserInterface& ui)
{
    std::vector<std::string> kinds;
    for (const auto& e : ui.events)
        if (e.kind.rfind("wait", 0) != 0)
            kinds.push_back(e.kind);
    return kinds;
}

class SingleFileTest : public OperationsTest {
protected:
    void SetUp() override { ASSERT_TRUE(doc.OnNewDocument()); }

    void Encrypt(const std::string& path)
    {
        ui.openNames.push_back(path);
        doc.OnToolsEncryptFile();
    }
    void Decrypt(const std::string& path)
    {
        ui.openNames.push_back(path);
        doc.OnToolsDecryptFile();
    }

    CBrellikDoc doc;
};

}  // namespace

TEST_F(SingleFileTest, EncSizesRoundTripAndMatchOneChain)
{
    for (const std::size_t size :
         {0u, 1u, 15u, 16u, 4095u, 4096u, 4097u, 10000u, 10001u, (1u << 20) + 3u, (2u << 20) + 16u}) {
        const std::string plain = Pattern(size, unsigned(size));
        const std::string src = Source(Numbered("s", size), plain);
        ui.passwords = {kPassword};
        Encrypt(src);
        const std::string enc = ReadWholeFile(src + ".Enc");
        EXPECT_EQ(enc.size(), (size + 15) / 16 * 16) << size;
        EXPECT_EQ(enc, EncryptedWhole(plain, kPassword)) << size;

        Decrypt(src + ".Enc");
        EXPECT_EQ(ReadWholeFile(src + ".Enc.Dec"), PaddedTo16(plain)) << size;
        EXPECT_FALSE(ui.progressPositions.empty());
        EXPECT_EQ(ui.progressPositions.back(), size == 0 ? 0 : 100) << size;
        ui.progressPositions.clear();
    }
    EXPECT_EQ(ui.Count("password"), 1) << "the first password stays the document's";
    EXPECT_EQ(ui.Count("message"), 0);
    EXPECT_EQ(ui.openProgressWindows, 0);
}

TEST_F(SingleFileTest, OneByteGivesSixteenAndEncryptionIsDeterministic)
{
    const std::string src = Source("one", "Z");
    ui.passwords = {kPassword};
    Encrypt(src);
    const std::string first = ReadWholeFile(src + ".Enc");
    ASSERT_EQ(first.size(), 16u);
    Decrypt(src + ".Enc");
    EXPECT_EQ(ReadWholeFile(src + ".Enc.Dec"), std::string("Z") + std::string(15, '\0'));

    // Another document with the same password writes the same bytes: the chain starts at the
    // password's initial vector every time.
    CBrellikDoc other;
    ASSERT_TRUE(other.OnNewDocument());
    ui.passwords = {kPassword};
    ui.openNames = {src};
    other.OnToolsEncryptFile();
    EXPECT_EQ(ReadWholeFile(src + ".Enc"), first);

    CBrellikDoc wrong;
    ASSERT_TRUE(wrong.OnNewDocument());
    ui.passwords = {"not the password"};
    ui.openNames = {src + ".Enc"};
    wrong.OnToolsDecryptFile();
    const std::string garbled = ReadWholeFile(src + ".Enc.Dec");
    EXPECT_EQ(garbled.size(), 16u) << "a wrong password is not detected";
    EXPECT_NE(garbled, std::string("Z") + std::string(15, '\0'));
}

TEST_F(SingleFileTest, ExistingOutputIsReplacedOnlyWhenAllowed)
{
    // A wrong password gives noise without a word: an existing output must not fall to it
    // unasked.
    struct Case {
        CBrellikDoc::ExistingFilePolicy policy;
        int answer;
        bool replaced;
        int messages;
    };
    const Case cases[] = {
        {CBrellikDoc::ExistingFilePolicy::ask, IDNO, false, 2},
        {CBrellikDoc::ExistingFilePolicy::ask, IDYES, true, 2},
        {CBrellikDoc::ExistingFilePolicy::skip, IDOK, false, 2},
        {CBrellikDoc::ExistingFilePolicy::overwrite, IDOK, true, 0},
    };
    const std::string src = Source("a", "fresh content");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy) * 10 + c.answer);
        WriteWholeFile(src + ".Enc", std::string(1000, 'x'));
        WriteWholeFile(src + ".Enc.Dec", std::string(1000, 'y'));
        CBrellikDoc tool;
        ASSERT_TRUE(tool.OnNewDocument());
        tool.m_existingFilePolicy = c.policy;
        ui.events.clear();
        ui.passwords = {kPassword};
        ui.messageAnswers = {c.answer, c.answer};
        ui.openNames = {src, src + ".Enc"};
        tool.OnToolsEncryptFile();
        tool.OnToolsDecryptFile();
        EXPECT_EQ(ReadWholeFile(src + ".Enc"),
                  c.replaced ? EncryptedWhole("fresh content", kPassword) : std::string(1000, 'x'));
        EXPECT_EQ(ReadWholeFile(src + ".Enc.Dec"), c.replaced ? PaddedTo16("fresh content") : std::string(1000, 'y'));
        EXPECT_EQ(ui.Count("message"), c.messages);
        EXPECT_EQ(ui.Count("password"), c.replaced ? 1 : 0) << "a kept output asks for no password";
        EXPECT_FALSE(HasPartialFiles(dir.path()));
    }
}

TEST_F(SingleFileTest, OutputThatCannotBeWrittenIsRefusedUntouched)
{
    const std::string src = Source("a", "plain");
    WriteWholeFile(Scratch("victim"), "victim");
    fs::create_directory(Scratch("folder"));
    fs::create_symlink(Scratch("victim"), Scratch("link"));
    fs::create_symlink(src, Scratch("link-to-input"));
    ASSERT_EQ(::mkfifo(Scratch("fifo").c_str(), 0600), 0);
    doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
    ui.passwords = {kPassword};
    // An output name that is the input itself (by its own name, a hard link or a symbolic
    // link) is refused; a link elsewhere is replaced by the file, never written through.
    fs::create_hard_link(src, Scratch("hard"));
    const std::pair<std::string, bool> cases[] = {
        {Scratch("folder"), false}, {Scratch("fifo"), false},          {src, false},
        {Scratch("hard"), false},   {Scratch("link-to-input"), false}, {Scratch("link"), true},
    };
    for (const auto& [output, written] : cases) {
        SCOPED_TRACE(output);
        ui.events.clear();
        doc.m_strToolOutput = CString(output);
        Encrypt(src);
        EXPECT_EQ(ui.Count("message"), written ? 0 : 1);
        EXPECT_EQ(fs::is_regular_file(fs::symlink_status(output)),
                  written || output == src || output == Scratch("hard"));
    }
    EXPECT_EQ(ReadWholeFile(src), "plain");
    EXPECT_EQ(ReadWholeFile(Scratch("victim")), "victim");
    EXPECT_EQ(ReadWholeFile(Scratch("link")), EncryptedWhole("plain", kPassword));
    EXPECT_TRUE(fs::is_fifo(Scratch("fifo")));
    EXPECT_TRUE(fs::is_symlink(Scratch("link-to-input")));
}

TEST_F(SingleFileTest, CancelledDialogDoesNothing)
{
    Source("a", "a");
    ui.openNames = {"", ""};
    doc.OnToolsEncryptFile();
    doc.OnToolsDecryptFile();
    EXPECT_EQ(Kinds(ui), (std::vector<std::string>{"open", "open"}));
    EXPECT_TRUE(ui.progressPositions.empty());
    EXPECT_EQ(TreeOf(dir.path()), (std::set<std::string>{"src/", "src/a"}));
    EXPECT_FALSE(doc.HasEncoder());
}

TEST_F(SingleFileTest, EncryptionAsksBeforeTheProgressWindowAndDecryptionWhileItIsUp)
{
    const std::string src = Source("a", "abc");
    ui.passwords = {kPassword};
    Encrypt(src);
    EXPECT_EQ(Kinds(ui), (std::vector<std::string>{"open", "password", "progress"}));
    EXPECT_TRUE(doc.HasEncoder());

    CBrellikDoc fresh;
    ASSERT_TRUE(fresh.OnNewDocument());
    ui.events.clear();
    ui.passwords = {kPassword};
    ui.openNames = {src + ".Enc"};
    fresh.OnToolsDecryptFile();
    EXPECT_EQ(Kinds(ui), (std::vector<std::string>{"open", "progress", "password"}));
    EXPECT_EQ(ReadWholeFile(src + ".Enc.Dec"), PaddedTo16("abc"));

    // Both documents now hold the password: neither asks again, only whether to replace.
    ui.events.clear();
    ui.messageAnswers = {IDYES, IDYES};
    Decrypt(src + ".Enc");
    ui.openNames = {src};
    fresh.OnToolsEncryptFile();
    EXPECT_EQ(Kinds(ui), (std::vector<std::string>{"open", "message", "progress", "open", "message", "progress"}));
    EXPECT_EQ(ui.Texts("progress"), (std::vector<std::string>{src + ".Enc", src}));
    EXPECT_EQ(ui.Count("wait-begin"), 2);
    EXPECT_EQ(ui.Count("wait-end"), 2);
}

TEST_F(SingleFileTest, OpenedVaultsPasswordServesTheTools)
{
    CBrellikDoc maker;
    StartVault(maker, Scratch("v.brl"));
    ASSERT_TRUE(maker.AddFile(Source("a", "vault file").c_str(), -1));
    CBrellikDoc opened;
    OpenVault(opened, Scratch("v.brl"));
    ui.events.clear();
    ui.openNames = {Scratch("src/a")};
    opened.OnToolsEncryptFile();
    EXPECT_EQ(ui.Count("password"), 0);
    EXPECT_EQ(ReadWholeFile(Scratch("src/a.Enc")), EncryptedWhole("vault file", kPassword));
}

TEST_F(SingleFileTest, FailedWriteKeepsThePreviousOutput)
{
    const std::string src = Source("big", Pattern(3u << 20));
    ui.passwords = {kPassword};
    Encrypt(src);
    const std::string goodEnc = ReadWholeFile(src + ".Enc");
    Decrypt(src + ".Enc");
    const std::string goodDec = ReadWholeFile(src + ".Enc.Dec");
    WriteWholeFile(src + "2", "other content");

    {
        DiskFull full;
        ui.openNames = {src};
        EXPECT_THROW(doc.OnToolsEncryptFile(), CFileException);
        ui.openNames = {src + ".Enc"};
        EXPECT_THROW(doc.OnToolsDecryptFile(), CFileException);
        ui.openNames = {src + "2"};
        EXPECT_THROW(doc.OnToolsEncryptFile(), CFileException);
    }
    EXPECT_EQ(ReadWholeFile(src + ".Enc"), goodEnc);
    EXPECT_EQ(ReadWholeFile(src + ".Enc.Dec"), goodDec);
    EXPECT_FALSE(fs::exists(src + "2.Enc"));
    EXPECT_FALSE(HasPartialFiles(dir.path()));
    EXPECT_EQ(ui.openProgressWindows, 0);
    EXPECT_EQ(ui.Count("wait-begin"), ui.Count("wait-end"));
}

TEST_F(SingleFileTest, UnreadableSourceEndsTheCommandWithoutOutput)
{
    ui.passwords = {kPassword};
    ui.openNames = {Scratch("missing")};
    EXPECT_THROW(doc.OnToolsEncryptFile(), CFileException);
    ui.openNames = {Scratch("missing")};
    EXPECT_THROW(doc.OnToolsDecryptFile(), CFileException);
    EXPECT_FALSE(fs::exists(Scratch("missing.Enc")));
    EXPECT_FALSE(fs::exists(Scratch("missing.Dec")));
    EXPECT_FALSE(HasPartialFiles(dir.path()));
    EXPECT_EQ(ui.openProgressWindows, 0);
}

TEST_F(SingleFileTest, CommandTableRoutesTheTools)
{
    const std::string src = Source("a", "abc");
    EXPECT_TRUE(doc.OnCmdMsg(ID_TOOLS_FILE_HASH));
    EXPECT_EQ(Kinds(ui), (std::vector<std::string>{"hash"}));
    ui.passwords = {kPassword};
    ui.openNames = {src};
    EXPECT_TRUE(doc.OnCmdMsg(ID_TOOLS_ENCRYPT_FILE));
    ui.openNames = {src + ".Enc"};
    EXPECT_TRUE(doc.OnCmdMsg(ID_TOOLS_DECRYPT_FILE));
    EXPECT_EQ(ReadWholeFile(src + ".Enc.Dec"), PaddedTo16("abc"));
}
