// Failing reads and writes, one at a time at every point of a save, an extraction, Extract All
// and the single-file commands: each failure must be reported, leave the vault and any earlier
// output as they were, leave no temporary file, and lose nothing the document holds.
#include "ProofKit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int g_faultPoints = 0;

struct Fault {
    FileOperation op;
    int err;
    const char* label;
};
const Fault kFaults[] = {
    {FileOperation::write, ENOSPC, "write ENOSPC"},
    {FileOperation::write, EIO, "write EIO"},
    {FileOperation::read, EIO, "read EIO"},
};

bool SaidSomething(const ScriptedUserInterface& ui, std::size_t from)
{
    for (std::size_t i = from; i < ui.events.size(); ++i)
        if (ui.events[i].kind == "message" || ui.events[i].kind == "error")
            return true;
    return false;
}

class FaultInjectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(VaultDir());
        fs::create_directories(dir.path() / "src" / "Docs");
        fs::create_directories(OutDir());
        m_expected = {{"empty.txt", ""},
                      {"small.txt", Pattern(5000, 1)},
                      {"large.bin", Pattern((5u << 19) + 3, 2)},  // several of the core's 1 MiB pieces
                      {"Docs", "/"},
                      {"Docs/inner.txt", Pattern(700, 3)}};
        for (const auto& [rel, content] : m_expected)
            if (content != "/")
                WriteWholeFile(dir / ("src/" + rel), content);
        WriteWholeFile(dir / "new.txt", Pattern(9000, 4));

        ScriptedUserInterface ui;
        CBrellikDoc doc;
        doc.SetStrongKdf(kProofStrongKdf);
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetPathName(Vault().c_str(), false);
        doc.SetNewVaultStrong(m_strong);
        ui.passwords = {kProofPassword};
        for (const char* name : {"empty.txt", "small.txt", "large.bin"})
            ASSERT_TRUE(doc.AddFile(CString(dir / (std::string("src/") + name)), -1));
        ASSERT_TRUE(doc.AddFolder(CString(dir / "src/Docs"), -1));
        ASSERT_FALSE(doc.IsModified());
        ASSERT_EQ(doc.IsStrong(), m_strong);
        m_baseline = ReadWholeFile(Vault());
        ExpectVaultHolds(m_expected);
    }

    std::string Vault() const { return (VaultDir() / "v.brl").string(); }
    fs::path VaultDir() const { return dir.path() / "vault"; }
    fs::path OutDir() const { return dir.path() / "out"; }

    void Open(CBrellikDoc& doc, ScriptedUserInterface& ui)
    {
        WriteWholeFile(Vault(), m_baseline);
        ui.passwords = {kProofPassword};
        doc.SetStrongKdf(kProofStrongKdf);
        ASSERT_TRUE(doc.OnOpenDocument(Vault().c_str()));
        doc.SetPathName(Vault().c_str(), false);
    }

    // Reopens the vault from disk and extracts it whole: the file must hold exactly this.
    void ExpectVaultHolds(const std::map<std::string, std::string>& expected)
    {
        const fs::path check = dir.path() / "check";
        fs::remove_all(check);
        fs::create_directories(check);
        ScriptedUserInterface ui;
        ui.passwords = {kProofPassword};
        CBrellikDoc doc;
        doc.SetStrongKdf(kProofStrongKdf);  // the vault's own costs: no warning that they are low
        doc.SetOpenForChange(false);        // the scenario's document may still hold the writer's lock
        ASSERT_TRUE(doc.OnOpenDocument(Vault().c_str()));
        doc.SetPathName(Vault().c_str(), false);
        ASSERT_TRUE(doc.ExtractAll(CString(check.string()), FALSE));
        EXPECT_EQ(Snapshot(check), expected);
        EXPECT_EQ(ui.Count("message") + ui.Count("error"), 0);
        fs::remove_all(check);
    }

    int IndexOf(const CBrellikDoc& doc, const char* name)
    {
        for (int i = 0; i < doc.m_files.GetSize(); ++i)
            if (doc.m_files[i].m_strName == name)
                return i;
        ADD_FAILURE() << name << " is not in the vault";
        return 0;
    }

    // Runs one scenario with the fault at every call of its kind in turn, until the scenario no
    // longer reaches that call. The scenario returns whether the fault fired.
    template <class Scenario> void Sweep(Scenario scenario)
    {
        for (const Fault& f : kFaults) {
            int points = 0;
            for (int at = 0; at < 1000; ++at) {
                SCOPED_TRACE(std::string(f.label) + " at call " + std::to_string(at));
                if (!scenario(f, at))
                    break;
                ++points;
                if (HasFailure())
                    return;
            }
            EXPECT_GT(points, 0) << f.label << " never reached the operation";
            g_faultPoints += points;
        }
    }

    bool m_strong = false;  // the vault's format, chosen before SetUp
    TempDir dir;
    std::string m_baseline;
    std::map<std::string, std::string> m_expected;
};

// The vault operations hold on both formats; a strong save writes new bytes each time, so what a
// save stored is checked by extracting it, and an untouched vault by its bytes.
class FaultInjectionFormatTest : public FaultInjectionTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        m_strong = GetParam();
        FaultInjectionTest::SetUp();
    }
};
INSTANTIATE_TEST_SUITE_P(Formats, FaultInjectionFormatTest, ::testing::Values(false, true),
                         FormatName<::testing::TestParamInfo<bool>>);

TEST_P(FaultInjectionFormatTest, FailedSaveKeepsTheOldVaultAndTheNextSaveLosesNothing)
{
    std::map<std::string, std::string> withNew = m_expected;
    withNew["new.txt"] = Pattern(9000, 4);
    Sweep([&](const Fault& f, int at) {
        ScriptedUserInterface ui;
        CBrellikDoc doc;
        Open(doc, ui);
        const std::size_t before = ui.events.size();
        bool fired = false;
        {
            FaultPlan plan(f.op, at, f.err);
            (void)doc.AddFile(CString(dir / "new.txt"), -1);
            fired = plan.fired();
        }
        if (!fired) {
            EXPECT_FALSE(doc.IsModified());
            return false;
        }
        EXPECT_TRUE(SaidSomething(ui, before)) << "the failed save was not reported";
        EXPECT_TRUE(doc.IsModified()) << "a failed save counted as saved";
        EXPECT_EQ(ReadWholeFile(Vault()), m_baseline) << "the old vault changed";
        EXPECT_FALSE(HasPartialFiles(VaultDir()));
        EXPECT_EQ(doc.m_files.GetSize(), 5) << "the catalogue in memory lost or gained records";
        // The catalogue in memory still matches the file: the next save stores everything.
        EXPECT_TRUE(doc.DoFileSave());
        EXPECT_FALSE(HasPartialFiles(VaultDir()));
        ExpectVaultHolds(withNew);
        return true;
    });
}

TEST_P(FaultInjectionFormatTest, FailedDeleteSaveKeepsTheRecord)
{
    std::map<std::string, std::string> without = m_expected;
    without.erase("small.txt");
    Sweep([&](const Fault& f, int at) {
        ScriptedUserInterface ui;
        CBrellikDoc doc;
        Open(doc, ui);
        bool fired = false;
        {
            FaultPlan plan(f.op, at, f.err);
            (void)doc.DeleteEntry(IndexOf(doc, "small.txt"));
            fired = plan.fired();
        }
        if (!fired)
            return false;
        EXPECT_TRUE(SaidSomething(ui, 0));
        EXPECT_EQ(ReadWholeFile(Vault()), m_baseline);
        EXPECT_FALSE(HasPartialFiles(VaultDir()));
        EXPECT_TRUE(doc.DoFileSave());
        ExpectVaultHolds(without);
        return true;
    });
}

// A compaction is a save of the whole vault: failed, it leaves the vault as it was.
TEST_P(FaultInjectionFormatTest, FailedCompactionKeepsTheOldVault)
{
    if (!m_strong)
        GTEST_SKIP() << "only a strong vault is compacted";
    Sweep([&](const Fault& f, int at) {
        ScriptedUserInterface ui;
        CBrellikDoc doc;
        Open(doc, ui);
        bool fired = false;
        bool compacted = false;
        {
            FaultPlan plan(f.op, at, f.err);
            compacted = doc.Compact() != FALSE;
            fired = plan.fired();
        }
        if (!fired) {
            EXPECT_TRUE(compacted);
            ExpectVaultHolds(m_expected);
            WriteWholeFile(Vault(), m_baseline);
            return false;
        }
        EXPECT_FALSE(compacted);
        EXPECT_TRUE(SaidSomething(ui, 0));
        EXPECT_EQ(ReadWholeFile(Vault()), m_baseline);
        EXPECT_FALSE(HasPartialFiles(VaultDir()));
        EXPECT_TRUE(doc.Compact());
        ExpectVaultHolds(m_expected);
        WriteWholeFile(Vault(), m_baseline);
        return true;
    });
}

// Changes one stored byte of the file being written, once the writer has gone past it: what a
// writer fault or a bad write path would leave behind, seen by nothing but a read-back.
class CorruptWrittenByte {
public:
    explicit CorruptWrittenByte(off_t at) : m_at(at) { AfxSetFileFaultHook(&Hook, this); }
    ~CorruptWrittenByte() { AfxSetFileFaultHook(nullptr, nullptr); }
    CorruptWrittenByte(const CorruptWrittenByte&) = delete;
    CorruptWrittenByte& operator=(const CorruptWrittenByte&) = delete;
    bool done() const { return m_done; }

private:
    static int Hook(FileOperation op, int fd, std::size_t, void* context)
    {
        auto* self = static_cast<CorruptWrittenByte*>(context);
        struct stat st {};
        if (op != FileOperation::write || self->m_done || ::fstat(fd, &st) != 0 || st.st_size <= self->m_at)
            return 0;
        unsigned char byte = 0;
        if (::pread(fd, &byte, 1, self->m_at) == 1) {
            byte ^= 0x5A;
            self->m_done = ::pwrite(fd, &byte, 1, self->m_at) == 1;
        }
        return 0;
    }

    off_t m_at;
    bool m_done = false;
};

// A save whose new file does not hold the catalogue meant never replaces the vault: the header,
// the tables or the sealed catalogue changed after they were written.
TEST_P(FaultInjectionFormatTest, SaveWhoseCatalogueDoesNotReadBackKeepsTheOldVault)
{
    struct Case {
        const char* where;
        off_t at;
    };
    // A strong save appends the new block and then the catalogue, which the slot's write then
    // finds complete.
    const off_t strongCatalogue = static_cast<off_t>(m_baseline.size() + StrongBlockLength(9000) + 40);
    const std::vector<Case> cases = m_strong ? std::vector<Case>{{"catalogue", strongCatalogue}}
                                             : std::vector<Case>{{"header", 5}, {"file table", 100}};
    std::map<std::string, std::string> withNew = m_expected;
    withNew["new.txt"] = Pattern(9000, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ScriptedUserInterface ui;
        CBrellikDoc doc;
        Open(doc, ui);
        {
            CorruptWrittenByte corrupt(c.at);
            (void)doc.AddFile(CString(dir / "new.txt"), -1);
            ASSERT_TRUE(corrupt.done());
        }
        const std::vector<std::string> said = ui.Texts("message");
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find("did not read back as it was written"), std::string::npos) << said[0];
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(ReadWholeFile(Vault()), m_baseline) << "the old vault changed";
        EXPECT_FALSE(HasPartialFiles(VaultDir()));
        EXPECT_TRUE(doc.DoFileSave());
        ExpectVaultHolds(withNew);
    }
}

TEST_P(FaultInjectionFormatTest, FailedExtractionLeavesTheEarlierFileAsItWas)
{
    const std::string dest = (OutDir() / "large.copy").string();
    Sweep([&](const Fault& f, int at) {
        WriteWholeFile(dest, "previous");
        ScriptedUserInterface ui;
        CBrellikDoc doc;
        Open(doc, ui);
        const int index = IndexOf(doc, "large.bin");
        bool ok = false;
        std::string error;
        bool fired = false;
        {
            FaultPlan plan(f.op, at, f.err);
            try {
                ok = doc.ExtractFile(index, CString(dest)) != FALSE;
                error = doc.GetLastError().str();
            } catch (const CException& e) {
                error = e.GetErrorMessage().str();
            }
            fired = plan.fired();
        }
        EXPECT_EQ(ReadWholeFile(Vault()), m_baseline);
        EXPECT_FALSE(HasPartialFiles(OutDir()));
        if (!fired) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(ReadWholeFile(dest), m_expected["large.bin"]);
            return false;
        }
        EXPECT_FALSE(ok) << "a failed extraction counted as done";
        EXPECT_FALSE(error.empty()) << "a failed extraction gave no reason";
        EXPECT_EQ(ReadWholeFile(dest), "previous") << "the earlier file was replaced by a partial one";
        EXPECT_TRUE(doc.ExtractFile(index, CString(dest)));
        EXPECT_EQ(ReadWholeFile(dest), m_expected["large.bin"]);
        return true;
    });
}

TEST_P(FaultInjectionFormatTest, FailedExtractAllLeavesOnlyWholeFiles)
{
    const fs::path target = OutDir() / "all";
    Sweep([&](const Fault& f, int at) {
        fs::remove_all(target);
        fs::create_directories(target);
        WriteWholeFile((target / "small.txt").string(), "previous");
        ScriptedUserInterface ui;
        CBrellikDoc doc;
        Open(doc, ui);
        doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
        const std::size_t before = ui.events.size();
        bool threw = false;
        bool fired = false;
        {
            FaultPlan plan(f.op, at, f.err);
            try {
                (void)doc.ExtractAll(CString(target.string()), FALSE);
            } catch (const CException& e) {
                threw = !e.GetErrorMessage().IsEmpty();
            }
            fired = plan.fired();
        }
        EXPECT_EQ(ReadWholeFile(Vault()), m_baseline);
        EXPECT_FALSE(HasPartialFiles(target));
        if (!fired) {
            EXPECT_EQ(Snapshot(target), m_expected);
            return false;
        }
        EXPECT_TRUE(threw || SaidSomething(ui, before)) << "the failure went unreported";
        for (const auto& [path, content] : Snapshot(target)) {
            if (m_expected.count(path) == 0) {
                ADD_FAILURE() << path << " is not in the vault";
                continue;
            }
            if (path == "small.txt" && content == "previous")
                continue;  // not reached yet, or its replacement failed: the old file stays whole
            EXPECT_EQ(content, m_expected[path]) << path << " is not whole";
        }
        // Nothing in the document was disturbed: a second run completes.
        EXPECT_TRUE(doc.ExtractAll(CString(target.string()), FALSE));
        EXPECT_EQ(Snapshot(target), m_expected);
        return true;
    });
}

// A classic file of several pieces whose write fails on the write-behind thread, midway: the
// failure is reported as the file's own, the file is not left behind, and the files after it are
// extracted all the same.
TEST_F(FaultInjectionTest, ExtractAllReportsAWriteThatFailsBehindTheDecryptingAndGoesOn)
{
    // The thread writes a piece in 512 KiB parts; the third is in the second of large.bin's pieces.
    struct PartFault {
        std::thread::id caller = std::this_thread::get_id();
        int parts = 0;
        bool offCaller = false;
        static int Hook(FileOperation op, int, std::size_t count, void* context)
        {
            auto* fault = static_cast<PartFault*>(context);
            if (op != FileOperation::write || count != 512 * 1024 || ++fault->parts != 3)
                return 0;
            fault->offCaller = std::this_thread::get_id() != fault->caller;
            return ENOSPC;
        }
    } fault;
    const fs::path target = OutDir() / "all";
    fs::create_directories(target);
    ScriptedUserInterface ui;
    CBrellikDoc doc;
    Open(doc, ui);
    const std::size_t before = ui.events.size();
    AfxSetFileFaultHook(&PartFault::Hook, &fault);
    const BOOL extracted = doc.ExtractAll(CString(target.string()), FALSE);
    AfxSetFileFaultHook(nullptr, nullptr);

    ASSERT_GE(fault.parts, 3);
    EXPECT_TRUE(fault.offCaller) << "the failed write was not the write-behind thread's";
    EXPECT_TRUE(extracted);
    std::vector<std::string> names;
    for (const auto& [path, content] : Snapshot(target)) {
        names.push_back(path);
        EXPECT_TRUE(content == m_expected[path]) << path << " is not whole";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Docs", "Docs/inner.txt", "empty.txt", "small.txt"}));
    EXPECT_FALSE(HasPartialFiles(target));
    bool named = false;
    for (std::size_t i = before; i < ui.events.size(); ++i)
        named = named || ((ui.events[i].kind == "message" || ui.events[i].kind == "error") &&
                          ui.events[i].text.find("large.bin") != std::string::npos);
    EXPECT_TRUE(named) << "the failed file went unreported";
}

TEST_F(FaultInjectionTest, FailedEncryptOrDecryptLeavesTheEarlierOutput)
{
    const fs::path tools = dir.path() / "tools";
    fs::create_directories(tools);
    const std::string plain = Pattern((3u << 19) + 5, 6);
    const std::string source = (tools / "plain.bin").string();
    WriteWholeFile(source, plain);

    // The outputs without faults, to compare with afterwards.
    std::string sealed;
    {
        ScriptedUserInterface ui;
        CBrellikDoc doc;
        Open(doc, ui);
        ui.openNames = {source};
        doc.OnToolsEncryptFile();
        sealed = ReadWholeFile(source + ".Enc");
        ASSERT_EQ(sealed.size(), (plain.size() + 15) & ~std::size_t(15));
    }
    const std::string sealedCopy = (tools / "sealed").string();
    WriteWholeFile(sealedCopy, sealed);
    std::string unsealed = plain;
    unsealed.resize(sealed.size(), '\0');

    struct Command {
        const char* label;
        void (CBrellikDoc::*run)();
        std::string input;
        std::string output;
        std::string expected;
    };
    const Command commands[] = {
        {"encrypt", &CBrellikDoc::OnToolsEncryptFile, source, source + ".Enc", sealed},
        {"decrypt", &CBrellikDoc::OnToolsDecryptFile, sealedCopy, sealedCopy + ".Dec", unsealed},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.label);
        Sweep([&](const Fault& f, int at) {
            WriteWholeFile(c.output, "previous");
            ScriptedUserInterface ui;
            CBrellikDoc doc;
            Open(doc, ui);
            ui.openNames = {c.input};
            std::string error;
            bool fired = false;
            {
                FaultPlan plan(f.op, at, f.err);
                try {
                    (doc.*c.run)();
                } catch (const CException& e) {
                    error = e.GetErrorMessage().str();
                    if (error.empty())
                        error = "(an exception without a message)";
                }
                fired = plan.fired();
            }
            EXPECT_FALSE(HasPartialFiles(tools));
            if (!fired) {
                EXPECT_TRUE(error.empty()) << error;
                EXPECT_EQ(ReadWholeFile(c.output), c.expected);
                return false;
            }
            EXPECT_FALSE(error.empty()) << "the failure went unreported";
            EXPECT_EQ(ReadWholeFile(c.output), "previous") << "the earlier output was replaced by a partial one";
            EXPECT_EQ(ReadWholeFile(c.input), c.input == source ? plain : sealed) << "the input changed";
            ui.openNames = {c.input};
            (doc.*c.run)();
            EXPECT_EQ(ReadWholeFile(c.output), c.expected);
            return true;
        });
    }
}

// Printed once, for the record of how much was tried.
class FaultPointReport : public ::testing::Environment {
public:
    void TearDown() override { std::printf("fault points tried: %d\n", g_faultPoints); }
};
const auto* const g_report = ::testing::AddGlobalTestEnvironment(new FaultPointReport);

}  // namespace
