// Linked into a test build of brellik-cli: right after a vault's commit has renamed the new file
// into place, it writes "renamed" on standard output, then "signalled" once a signal handler has
// run (the wait was interrupted), and goes on when standard input gives a byte or ends. A test
// delivers its signals at that moment without racing the process.
#include <framework/Cancel.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

void Say(const char* text) { (void)!::write(STDOUT_FILENO, text, std::strlen(text)); }

void PauseAfterCommit(void*)
{
    Say("renamed\n");
    bool told = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n >= 0 || errno != EINTR)
            return;
        if (!told) {
            Say("signalled\n");
            told = true;
        }
    }
}

const bool g_installed = (AfxSetCommitHook(&PauseAfterCommit, nullptr), true);

}  // namespace
