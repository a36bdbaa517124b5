// The mount command's background process and its serving loop.
#include "MountCommand.h"

#include <BrellikDoc.h>
#include <VaultMount.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// The write end of the pipe the started program waits on, in the server; -1 in front.
int g_readyPipe = -1;
std::atomic<bool> g_detached{false};

[[noreturn]] void WaitForServer(int readEnd, pid_t server)
{
    // One byte: the mount is ready. The end of the pipe without it: the server has ended, and
    // its status is this one's. A signal here (a Ctrl-C at the password) reaches the server too.
    char ready = 0;
    ssize_t got;
    do
        got = ::read(readEnd, &ready, 1);
    while (got < 0 && errno == EINTR);
    if (got == 1)
        std::_Exit(kExitOk);
    int status = 0;
    while (::waitpid(server, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        std::_Exit(WEXITSTATUS(status));
    std::_Exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : kExitFailed);
}

// The server leaves the terminal and tells the started program that the mount is ready.
void Detach()
{
    if (g_readyPipe < 0)
        return;
    (void)::setsid();
    if (const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            (void)::dup2(null, fd);
        if (null > STDERR_FILENO)
            ::close(null);
    }
    g_detached = true;
    const char ready = 1;
    (void)!::write(g_readyPipe, &ready, 1);
    ::close(g_readyPipe);
    g_readyPipe = -1;
}

void LogLine(const std::string& line)
{
    if (g_detached)
        syslog(LOG_ERR, "%s", line.c_str());
    else
        PrintError(CString(), CString("mount: " + line));
}

}  // namespace

bool SplitOffMountServer(CTerminalUserInterface& ui)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ui.ReportError(CString(), std::strerror(errno));
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t server = ::fork();
    if (server < 0) {
        ui.ReportError(CString(), std::strerror(errno));
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (server > 0) {
        ::close(fds[1]);
        WaitForServer(fds[0], server);
    }
    ::close(fds[0]);
    g_readyPipe = fds[1];
    return true;
}

int ServeMount(CBrellikDoc& doc, CTerminalUserInterface& ui, const std::string& folder, bool background)
{
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) {
        ui.ReportError(CString(folder), std::strerror(errno));
        return ui.Status();
    }
    CString why;
    if (!CVaultMount::Available(&why)) {
        ui.ReportError(CString(folder), CString("cannot mount: ") + why);
        return ui.Status();
    }
    CVaultMount mount(doc);
    if (!mount.Valid()) {
        ui.ReportError(CString(doc.GetPathName()), mount.Error(), kExitNotOpened);
        return ui.Status();
    }
    if (background)
        openlog("brellik-cli", LOG_PID, LOG_USER);
    mount.SetLog(LogLine);

    // The signals that end the mount wait for this thread, which the mount's threads (made from
    // here on) leave them to; an unmount from outside comes as SIGUSR1.
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
        sigaddset(&ending, sig);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    mount.SetOnEnded([] { (void)::kill(::getpid(), SIGUSR1); });
    if (!mount.Start(CString(resolved))) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ui.ReportError(CString(folder), mount.Error());
        return ui.Status();
    }
    if (background) {
        (void)::chdir("/");
        Detach();
    }
    int sig = 0;
    while (sigwait(&ending, &sig) != 0) {
    }
    mount.Stop();
    return kExitOk;
}
