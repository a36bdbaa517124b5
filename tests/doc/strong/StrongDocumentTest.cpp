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

        // The first read of a's content is the moment: b was looked at already, and is opened
        // only next. A FIFO with no writer would hold an open that waits for one forever.
        struct Swap {
            FileIdentity a;
            std::string b;
            bool done = false;
        } swap{AfxGetPathIdentity(a.c_str()), b};
        AfxSetFileFaultHook(
            [](FileOperation op, int fd, std::size_t, void* context) {
                auto* s = static_cast<Swap*>(context);
                if (op == FileOperation::read && !s->done && AfxGetFileIdentity(fd).SameFile(s->a)) {
                    s->done = true;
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
    CStrongHeader header;
    ASSERT_EQ(CStrongHeader::Decode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), header),
              StrongStatus::ok);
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
    EXPECT_NE(one.substr(0, kStrongHeaderSize), two.substr(0, kStrongHeaderSize));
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
    } cases[] = {{"classic", false, false}, {"classic to strong", false, true}, {"strong", true, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string vault = Scratch(Numbered("p", ++n) + ".brl");
        MakeVault(vault, c.strong, "old");
        const std::string before = ReadWholeFile(vault);
        {
            CBrellikDoc doc;
            ASSERT_TRUE(Open(doc, vault, "old", true));
            ASSERT_TRUE(doc.ChangePassword("new", c.toStrong));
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
            // A strong vault wraps its key anew and keeps its content blocks.
            const auto [at, length] = StrongBlockAt(before, 0);
            const std::string after = ReadWholeFile(vault);
            EXPECT_EQ(after.substr(static_cast<std::size_t>(StrongContentStart(after)), length),
                      before.substr(at, length));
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
    } cases[] = {{"classic", false, false}, {"classic to strong", false, true}, {"strong", true, false}};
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
                EXPECT_FALSE(doc.ChangePassword("new", c.toStrong));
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
