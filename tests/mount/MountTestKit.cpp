// Helpers for tests that mount for real.
#include "MountTestKit.h"

#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <thread>

bool IsMountPoint(const std::string& path)
{
    // The fifth field of each line is the mount point; spaces in it are written \040.
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5 && fields >> field; ++i) {
        }
        if (field == path)
            return true;
    }
    return false;
}

void ForceUnmount(const std::string& path)
{
    if (IsMountPoint(path) && ::umount2(path.c_str(), MNT_DETACH) != 0)
        (void)std::system(("fusermount3 -u -z -q '" + path + "' 2>/dev/null").c_str());
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
