// The signal handlers only set the framework's cancel request and write a line prepared before:
// nothing else is safe there.
#include "CancelSignals.h"

#include <framework/Cancel.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What a signal that ends the program after the commit prints.
char g_savedNote[256];
int g_savedNoteLength = 0;

// Set once a signal has come after the commit.
volatile std::sig_atomic_t g_signalledAfterCommit = 0;

// Ends the program by sig once the handler returns (sig is blocked until then). An unnamed
// temporary file vanishes with the process.
void EndByDefault(int sig)
{
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

extern "C" void RequestCancel(int sig)
{
    if (AfxIsCommitted()) {
        // The change is saved: a first signal leaves the command to finish, a second ends it.
        if (g_signalledAfterCommit == 0 && !AfxIsCancelRequested()) {
            g_signalledAfterCommit = 1;
            return;
        }
        if (g_savedNoteLength > 0)
            (void)!::write(STDERR_FILENO, g_savedNote, static_cast<std::size_t>(g_savedNoteLength));
        EndByDefault(sig);
        return;
    }
    if (AfxIsCancelRequested()) {
        EndByDefault(sig);  // asked twice: stop now
        return;
    }
    AfxRequestCancel(sig);
}

}  // namespace

void InstallCancelSignals(const std::string& command)
{
    const int n = std::snprintf(g_savedNote, sizeof g_savedNote, "brellik-cli: %s: stopped, but the change was saved\n",
                                command.c_str());
    g_savedNoteLength = n > 0 && n < static_cast<int>(sizeof g_savedNote) ? n : 0;
    struct sigaction action {};
    action.sa_handler = RequestCancel;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait for an answer on the terminal ends too
    for (int sig : kSignals)
        (void)sigaction(sig, &action, nullptr);
}

int CancelSignal() { return AfxIsCommitted() ? 0 : AfxGetCancelReason(); }
