// A program that holds secrets writes no core dump and cannot be attached to.
#include <framework/CoreDumps.h>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(CoreDumpsTest, TheProcessIsLeftWithNoCoreLimitAndNotDumpable)
{
    // In a child, so this test program keeps its own state.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit core{};
        (void)::getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;  // whatever the shell set, start from the most allowed
        (void)::setrlimit(RLIMIT_CORE, &core);
        (void)::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        AfxKeepOutOfCoreDumps();
        rlimit after{};
        const bool noCore = ::getrlimit(RLIMIT_CORE, &after) == 0 && after.rlim_cur == 0;
        const bool notDumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        ::_exit((noCore ? 0 : 1) | (notDumpable ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the core file size limit is not 0";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the process is still dumpable";
}
