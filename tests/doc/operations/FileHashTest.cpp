// HashFile, the one reader behind the hash tool and the CLI's hash command: pieces, progress,
// cancel and file errors.
#include <FileHash.h>
#include <TempDir.h>
#include <framework/Cancel.h>
#include <framework/Exceptions.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Algorithm = CBrellikDigest::Algorithm;

std::vector<BYTE> WholeDigest(Algorithm algorithm, const std::string& bytes)
{
    CBrellikDigest digest(algorithm);
    digest.Update(bytes.data(), bytes.size());
    return digest.Final();
}

TEST(FileHash, DigestAndProgressOverPieces)
{
    const struct {
        std::size_t size;
        std::vector<int> progress;
    } cases[] = {
        {0, {0}},
        {3, {100}},
        {kHashFilePiece, {100}},  // the empty piece after it adds no second 100
        {kHashFilePiece + 55, {99, 100}},
        {3 * kHashFilePiece, {33, 66, 100}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string content = Pattern(c.size, static_cast<unsigned>(c.size));
        WriteWholeFile(dir / "f", content);
        for (Algorithm algorithm : {Algorithm::sha1, Algorithm::sha512}) {
            SCOPED_TRACE(std::to_string(c.size) + (algorithm == Algorithm::sha1 ? " SHA-1" : " SHA-512"));
            std::vector<int> seen;
            EXPECT_EQ(HashFile(CString(dir / "f"), algorithm, [&seen](int p) { seen.push_back(p); }),
                      WholeDigest(algorithm, content));
            EXPECT_EQ(seen, c.progress);
        }
    }
    WriteWholeFile(dir / "abc", "abc");
    EXPECT_EQ(CBrellikDigest::Hex(HashFile(CString(dir / "abc"), Algorithm::sha1)).str(),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(FileHash, ACancelAtAProgressPointGivesNoDigest)
{
    TempDir dir;
    WriteWholeFile(dir / "f", Pattern(3 * kHashFilePiece));
    AfxClearCancel();
    int calls = 0;
    EXPECT_THROW(HashFile(CString(dir / "f"), Algorithm::sha512,
                          [&calls](int) {
                              ++calls;
                              AfxRequestCancel();
                          }),
                 CUserException);
    EXPECT_EQ(calls, 1);
    AfxClearCancel();
}

TEST(FileHash, FileErrorsLeaveAsFileExceptions)
{
    TempDir dir;
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir / "missing", ENOENT}, {dir.path().string(), EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            (void)HashFile(CString(c.path), Algorithm::sha1);
            ADD_FAILURE() << "no exception";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_lOsError, c.error);
            EXPECT_EQ(e.m_strFileName.str(), c.path);
        }
    }
}

extern "C" void IgnoreSignal(int) {}

// Whether a thread sleeps in the kernel: state S in its stat line.
bool Sleeping(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// Ctrl-C while the CLI hashes a terminal or a pipe that sends nothing: the signal interrupts
// the read, and the read must give up for the cancel instead of waiting on.
TEST(FileHash, ACancelStopsAReadThatWaitsOnAPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    struct sigaction action {
    }, previous{};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART, as the CLI installs its handlers
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    AfxClearCancel();
    const std::string piece(kHashFilePiece, 'x');
    ASSERT_EQ(::write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));

    const pthread_t hasher = pthread_self();
    const pid_t hasherId = ::gettid();
    std::atomic<bool> firstPieceRead{false}, ended{false}, gaveUp{false};
    std::thread canceller([&] {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // Once the first piece is through, the next read waits on the empty pipe.
        while (!(firstPieceRead && Sleeping(hasherId)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        AfxRequestCancel();
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            ::pthread_kill(hasher, SIGUSR1);
            std::this_thread::sleep_for(10ms);
        }
        if (!ended) {
            gaveUp = true;
            ::close(fds[1]);  // lets a read that ignores the cancel end, so the test fails instead of hanging
            fds[1] = -1;
        }
    });
    CFile in;
    in.Attach(fds[0], "pipe");
    EXPECT_THROW(HashFile(in, Algorithm::sha1, [&](int) { firstPieceRead = true; }), CUserException);
    ended = true;
    canceller.join();
    EXPECT_FALSE(gaveUp) << "the read waited on after the cancel";
    if (fds[1] >= 0)
        ::close(fds[1]);
    ::sigaction(SIGUSR1, &previous, nullptr);
    AfxClearCancel();
}

}  // namespace
