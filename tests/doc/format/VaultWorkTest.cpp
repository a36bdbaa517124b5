// How a classic save and check do their reading and writing: the threads and the calls they
// take fit the work, not the number of pieces or records.
#include "VaultTestKit.h"

#include <VaultInspection.h>
#include <framework/HostFile.h>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr const char* kPw = "correct horse";

// Every read and write the framework makes while it is installed: how many, and on which threads.
class IoWatch {
public:
    IoWatch() { AfxSetFileFaultHook(&IoWatch::Hook, this); }
    ~IoWatch() { AfxSetFileFaultHook(nullptr, nullptr); }
    IoWatch(const IoWatch&) = delete;
    IoWatch& operator=(const IoWatch&) = delete;

    std::size_t Reads()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_reads;
    }
    std::size_t Threads()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads.size();
    }

private:
    static int Hook(FileOperation op, int, std::size_t, void* context)
    {
        auto* self = static_cast<IoWatch*>(context);
        const std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_threads.insert(static_cast<long>(::syscall(SYS_gettid)));
        if (op == FileOperation::read)
            ++self->m_reads;
        return 0;
    }

    std::mutex m_mutex;
    std::size_t m_reads = 0;
    std::set<long> m_threads;
};

std::string Pattern(std::size_t size, unsigned seed)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(((i + seed) * 2654435761u) >> 11);
    return s;
}

// A vault of count small stored files named f0, f1, ...
void MakeStoredVault(CBrellikDoc& doc, ScriptedUserInterface& ui, TempDir& dir, int count)
{
    std::vector<CString> paths;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i);
        WriteWholeFile(dir / name, Pattern(static_cast<std::size_t>(20 + i % 50), static_cast<unsigned>(i)));
        paths.emplace_back((dir / name).c_str());
    }
    StartVault(doc, ui, dir / "v.brl", kPw);
    ASSERT_TRUE(doc.AddFiles(paths));
}

TEST(VaultWork, ALargeNewFileIsReadAndWrittenByTwoThreadsWhateverItsSize)
{
    ScriptedUserInterface ui;
    TempDir dir;
    WriteWholeFile(dir / "big", Pattern(24u << 20, 1));
    CBrellikDoc doc;
    StartVault(doc, ui, dir / "v.brl", kPw);
    IoWatch watch;
    ASSERT_TRUE(doc.AddFile((dir / "big").c_str(), -1));
    // One thread reads it and the command writes it (the cipher thread does no I/O): no thread
    // per piece.
    EXPECT_LE(watch.Threads(), 2u);
}

TEST(VaultWork, DeletingOneOfManyCopiesTheKeptBlocksOneRunAtATime)
{
    ScriptedUserInterface ui;
    TempDir dir;
    CBrellikDoc doc;
    MakeStoredVault(doc, ui, dir, 300);
    IoWatch watch;
    ASSERT_TRUE(doc.DeleteEntry(150));
    // The blocks before and after the deleted one are two runs, each one kernel copy (the seam
    // sees a copy as one read); the rest is the header, trailer and catalogue read back.
    EXPECT_LT(watch.Reads(), 30u) << "reads per kept record, not per run";
    ASSERT_EQ(doc.m_files.GetSize(), 299);
}

TEST(VaultWork, TheCheckReadsTheContentInLargePiecesNotPerRecord)
{
    ScriptedUserInterface ui;
    TempDir dir;
    CBrellikDoc doc;
    MakeStoredVault(doc, ui, dir, 300);
    IoWatch watch;
    const VaultCheck check = CheckVaultFile(doc, [](int) {});
    EXPECT_TRUE(check.sound) << check.problem.GetString();
    EXPECT_LT(watch.Reads(), 30u);
}

}  // namespace
