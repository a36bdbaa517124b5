// The signal handlers only set the framework's cancel request: nothing else is safe there.
#include "CancelSignals.h"

#include <framework/Cancel.h>

#include <csignal>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RequestCancel(int sig)
{
    if (AfxIsCancelRequested()) {
        // Asked twice: stop now. An unnamed temporary file vanishes with the process.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    AfxRequestCancel(sig);
}

}  // namespace

void InstallCancelSignals()
{
    struct sigaction action {};
    action.sa_handler = RequestCancel;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait for an answer on the terminal ends too
    for (int sig : kSignals)
        (void)sigaction(sig, &action, nullptr);
}

int CancelSignal() { return AfxGetCancelReason(); }
