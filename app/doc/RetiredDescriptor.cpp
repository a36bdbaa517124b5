// A detached thread per replaced vault file: it only closes one descriptor, so it touches no
// state that could go away under it, even at the end of the process.
#include "RetiredDescriptor.h"

#include <system_error>
#include <thread>
#include <unistd.h>

void CloseReadOnlyDescriptorLater(int fd)
{
    if (fd < 0)
        return;
    try {
        std::thread([fd] { (void)::close(fd); }).detach();  // read only: nothing to lose
    } catch (const std::system_error&) {
        (void)::close(fd);
    }
}
