// The writer's lock: one writer per file, the holder named, and gone with its last descriptor
// or its process.
#include "TempDir.h"

#include <framework/FileLock.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int OpenForWriting(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_CLOEXEC); }

TEST(FileLock, OneWriterPerFileUntilItsLastDescriptorCloses)
{
    TempDir dir;
    const std::string path = dir / "v.brl";
    WriteWholeFile(path, "vault");
    const int first = OpenForWriting(path);
    const int second = OpenForWriting(path);
    long holder = 0;
    int err = 0;
    ASSERT_EQ(AfxLockForWriting(first, holder, err), FileLockResult::locked);
    // Another open of the same file, in this process too, is refused and told who holds it.
    EXPECT_EQ(AfxLockForWriting(second, holder, err), FileLockResult::heldByOther);
    EXPECT_EQ(holder, ::getpid());
    EXPECT_EQ(AfxFindLockHolder(second), ::getpid());
    EXPECT_EQ(AfxFindLockHolder(first), 0) << "a holder does not conflict with itself";

    // A copy of the descriptor keeps the lock; the last one to close ends it.
    const int copy = ::dup(first);
    ::close(first);
    EXPECT_EQ(AfxLockForWriting(second, holder, err), FileLockResult::heldByOther);
    ::close(copy);
    EXPECT_EQ(AfxFindLockHolder(second), 0);
    EXPECT_EQ(AfxLockForWriting(second, holder, err), FileLockResult::locked);
    ::close(second);

    // A descriptor that cannot write cannot hold the writer's lock.
    const int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(AfxLockForWriting(readOnly, holder, err), FileLockResult::unsupported);
    ::close(readOnly);
}

TEST(FileLock, KilledHolderLeavesNoStaleLock)
{
    TempDir dir;
    const std::string path = dir / "v.brl";
    WriteWholeFile(path, "vault");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        long holder = 0;
        int err = 0;
        const bool locked = AfxLockForWriting(OpenForWriting(path), holder, err) == FileLockResult::locked;
        const char c = locked ? 'y' : 'n';
        (void)::write(ready[1], &c, 1);
        for (;;)
            ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    const int mine = OpenForWriting(path);
    long holder = 0;
    int err = 0;
    EXPECT_EQ(AfxLockForWriting(mine, holder, err), FileLockResult::heldByOther);
    EXPECT_EQ(holder, child);
    EXPECT_NE(AfxDescribeProcess(holder).Find(std::to_string(child).c_str()), -1);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(AfxLockForWriting(mine, holder, err), FileLockResult::locked);
    ::close(mine);
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
