// What stands at an output's name cannot steer the write: links, FIFOs, devices, folders, the
// vault itself; and an output is whole or absent, with or without unnamed temporary files.
#include "OperationsFixture.h"

#include <framework/OutputFile.h>
#include <framework/TemporaryFile.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class OutputSafetyTest : public OperationsTest {
protected:
    void SetUp() override
    {
        Source("T/a.txt", "A");
        Source("T/b.txt", "B");
        Source("T/c.txt", "C");
        Source("T/d.txt", "D");
        Source("T/Docs/in.txt", "IN");
        CBrellikDoc maker;
        StartVault(maker, Scratch("v.brl"));
        ASSERT_TRUE(maker.AddFolder(Scratch("src/T").c_str(), -1));
        fs::create_directories(Scratch("outside"));
        WriteWholeFile(Scratch("outside/victim"), "victim");
        vault = ReadWholeFile(Scratch("v.brl"));
    }

    // Everything outside the target must be as it was.
    void ExpectOutsideUntouched()
    {
        EXPECT_EQ(TreeOf(Scratch("outside")), std::set<std::string>{"victim"});
        EXPECT_EQ(ReadWholeFile(Scratch("outside/victim")), "victim");
        EXPECT_EQ(ReadWholeFile(Scratch("v.brl")), vault);
    }

    int IndexOf(const CBrellikDoc& doc, const std::string& name)
    {
        for (int i = 0; i < doc.m_files.GetSize(); ++i)
            if (doc.m_files[i].m_strName == name.c_str())
                return i;
        ADD_FAILURE() << name;
        return 0;
    }

    std::string vault;
};

}  // namespace

TEST_F(OutputSafetyTest, ExtractAllNeverWritesThroughWhatStandsInTheTarget)
{
    for (const auto policy : {CBrellikDoc::ExistingFilePolicy::overwrite, CBrellikDoc::ExistingFilePolicy::ask}) {
        SCOPED_TRACE(static_cast<int>(policy));
        const fs::path t = dir.path() / "out/T";
        fs::remove_all(dir.path() / "out");
        fs::create_directories(t);
        fs::create_directory_symlink(Scratch("outside"), t / "Docs");
        fs::create_symlink(Scratch("outside/victim"), t / "a.txt");
        fs::create_symlink(Scratch("outside/nothing"), t / "b.txt");
        ASSERT_EQ(::mkfifo((t / "c.txt").c_str(), 0600), 0);
        fs::create_hard_link(Scratch("v.brl"), t / "d.txt");

        CBrellikDoc doc;
        OpenVault(doc, Scratch("v.brl"));
        doc.m_existingFilePolicy = policy;
        ui.events.clear();
        ui.messageAnswers = {IDYES, IDYES, IDYES, IDYES};
        ASSERT_TRUE(doc.ExtractAll(Scratch("out").c_str(), FALSE));

        ExpectOutsideUntouched();
        EXPECT_TRUE(fs::is_symlink(t / "Docs"));
        EXPECT_TRUE(fs::is_fifo(t / "c.txt"));
        // A link at a file's name is replaced by the file itself.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t / "a.txt")));
        EXPECT_EQ(ReadWholeFile((t / "a.txt").string()), "A");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t / "b.txt")));
        EXPECT_EQ(ReadWholeFile((t / "b.txt").string()), "B");
        EXPECT_FALSE(HasPartialFiles(dir.path()));

        const std::vector<std::string> texts = ui.Texts("message");
        ASSERT_FALSE(texts.empty());
        const std::string& report = texts.back();
        for (const std::string& said :
             {t.string() + "/Docs is a symbolic link; not followed",
              t.string() + "/c.txt is not a regular file (a FIFO, device or socket); it was not opened.",
              t.string() + "/d.txt is a file this extraction reads; it cannot also be its output."})
            EXPECT_NE(report.find(said), std::string::npos) << said << "\nin:\n" << report;
        for (const char* name : {"/c.txt", "/d.txt"})  // named once on their line, not twice
            EXPECT_EQ(report.find(t.string() + name + ": "), std::string::npos) << name << "\nin:\n" << report;
        EXPECT_EQ(report.find("in.txt"), std::string::npos) << "the entries below the link are left out silently";
    }
}

TEST_F(OutputSafetyTest, ExtractFileRefusesAnythingButAFileOrALinkAndNeverAnInput)
{
    fs::create_directories(Scratch("out/folder"));
    fs::create_symlink(Scratch("outside/victim"), Scratch("out/file-link"));
    fs::create_symlink(Scratch("outside/nothing"), Scratch("out/dangling"));
    ASSERT_EQ(::mkfifo(Scratch("out/fifo").c_str(), 0600), 0);
    fs::create_hard_link(Scratch("v.brl"), Scratch("out/vault-hard"));
    fs::create_symlink(Scratch("v.brl"), Scratch("out/vault-link"));
    struct Case {
        std::string destination;
        const char* refusal;  // nullptr: written, as a regular file
    };
    const Case cases[] = {
        {Scratch("out/file-link"), nullptr},
        {Scratch("out/dangling"), nullptr},
        {Scratch("out/fifo"), "is not a regular file (a FIFO, device or socket)"},
        {"/dev/null", "is not a regular file (a FIFO, device or socket)"},
        {Scratch("out/folder"), "is a folder"},
        {Scratch("v.brl"), "is a file this extraction reads"},
        {Scratch("out/vault-hard"), "is a file this extraction reads"},
        {Scratch("out/vault-link"), "is a file this extraction reads"},
    };
    CBrellikDoc doc;
    OpenVault(doc, Scratch("v.brl"));
    const int a = IndexOf(doc, "a.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const bool written = doc.ExtractFile(a, c.destination.c_str()) != FALSE;
        EXPECT_EQ(written, c.refusal == nullptr) << doc.GetLastError().str();
        if (c.refusal != nullptr) {
            EXPECT_NE(doc.GetLastError().str().find(c.destination + " " + c.refusal), std::string::npos)
                << doc.GetLastError().str();
        } else {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.destination)));
            EXPECT_EQ(ReadWholeFile(c.destination), "A");
        }
    }
    ExpectOutsideUntouched();
    EXPECT_TRUE(fs::is_fifo(Scratch("out/fifo")));
    EXPECT_TRUE(fs::is_symlink(Scratch("out/vault-link")));
    EXPECT_EQ(ui.openProgressWindows, 0);
}

TEST_F(OutputSafetyTest, ExtractAllIntoTheVaultsOwnFolderKeepsTheLiveVault)
{
    // A stored copy named like the vault, extracted with replacing allowed beside the vault.
    {
        CBrellikDoc maker;
        OpenVault(maker, Scratch("v.brl"), true);
        ASSERT_TRUE(maker.AddFile(Source("v.brl", "an old copy").c_str(), -1));
    }
    vault = ReadWholeFile(Scratch("v.brl"));

    CBrellikDoc doc;
    OpenVault(doc, Scratch("v.brl"));
    doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
    ui.events.clear();
    ASSERT_TRUE(doc.ExtractAll(dir.path().c_str(), FALSE));
    EXPECT_EQ(ReadWholeFile(Scratch("v.brl")), vault);
    EXPECT_EQ(ReadWholeFile(Scratch("T/Docs/in.txt")), "IN");
    ASSERT_EQ(ui.Count("message"), 1);
    EXPECT_NE(ui.Texts("message")[0].find(Scratch("v.brl") + " is a file this extraction reads"), std::string::npos);
}

TEST_F(OutputSafetyTest, WithoutUnnamedFilesAFailedOutputLeavesNothingAndLeftoversGo)
{
    // As on a file system without O_TMPFILE: a hidden marked name, renamed when complete.
    CTemporaryFile::AllowUnnamed(false);
    struct Restore {
        ~Restore() { CTemporaryFile::AllowUnnamed(true); }
    } restore;

    CBrellikDoc doc;
    OpenVault(doc, Scratch("v.brl"));
    const int a = IndexOf(doc, "a.txt");
    fs::create_directories(Scratch("out"));
    WriteWholeFile(Scratch("out/kept"), "previous");
    for (const char* name : {"fresh", "kept"}) {
        DiskFull full;
        EXPECT_THROW(doc.ExtractFile(a, Scratch(std::string("out/") + name).c_str()), CFileException) << name;
    }
    EXPECT_EQ(TreeOf(Scratch("out")), std::set<std::string>{"kept"});
    EXPECT_EQ(ReadWholeFile(Scratch("out/kept")), "previous");

    // A leftover of a writer that no longer runs is removed by the next extraction into its
    // folder; one of a live writer stays.
    fs::create_directories(Scratch("later"));
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string dead =
        Scratch("later/" + std::string(COutputFile::kPartialMarker) + std::to_string(child) + "-0-1");
    const std::string live =
        Scratch("later/" + std::string(COutputFile::kPartialMarker) + std::to_string(::getpid()) + "-0-1");
    WriteWholeFile(dead, "half");
    WriteWholeFile(live, "busy");
    ASSERT_TRUE(doc.ExtractFile(a, Scratch("later/done").c_str()));
    EXPECT_EQ(ReadWholeFile(Scratch("later/done")), "A");
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
}
