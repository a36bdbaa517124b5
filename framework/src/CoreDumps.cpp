// No core dumps of a process that holds secrets.
#include "framework/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

void AfxKeepOutOfCoreDumps()
{
    // Lowering a limit and these prctl arguments cannot fail. The hard limit stays, so a
    // program started from here (a file opened with its default application) may raise it.
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) != 0)
        core.rlim_max = 0;
    core.rlim_cur = 0;
    (void)::setrlimit(RLIMIT_CORE, &core);
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
