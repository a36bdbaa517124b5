// A mount's session: mounted on Start, served by a few threads that each take requests from the
// FUSE device, and ended by an unmount from outside or by Stop.
#include "MountedVault.h"

#include "FuseApi.h"
#include "MountOperations.h"
#include "OpenRecord.h"

#include <BrellikDoc.h>
#include <VaultContent.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// How long the kernel may take to hand the new mount its first request.
constexpr auto kInitTimeout = std::chrono::seconds(30);

std::size_t WorkerCount()
{
    // Readers at once: a few per core, as each mostly waits on the vault file's reads.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores == 0 ? 4 : cores, 4, 16);
}

}  // namespace

CMountedVault::CMountedVault(CBrellikDoc& doc)
{
    const FileIdentity& vault = doc.GetVaultIdentity();
    m_mtime = static_cast<std::time_t>(vault.mtimeSeconds);
    m_mtimeNanoseconds = vault.mtimeNanoseconds;
    std::shared_ptr<const IVaultContent> content = doc.ShareStoredContent();
    if (content == nullptr) {
        m_strError = doc.GetVaultReaderError();
        return;
    }
    m_tree.Build(doc.m_files, doc.m_folders, doc.GetDerivedFolderPathCount(), *content);
    m_content = std::move(content);
}

CMountedVault::~CMountedVault() { Stop(); }

void CMountedVault::Log(const std::string& line) const
{
    if (m_log)
        m_log(line);
    else
        std::fprintf(stderr, "brellik mount: %s\n", line.c_str());
}

void CMountedVault::Initialised()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bInitialised = true;
    m_changed.notify_all();
}

void CMountedVault::Opened(COpenRecord* record)
{
    const std::lock_guard<std::mutex> lock(m_openMutex);
    m_open.emplace(record, std::unique_ptr<COpenRecord>(record));
}

void CMountedVault::Released(COpenRecord* record)
{
    record->WaitIdle();  // a read's decryption ahead may still run after its answer
    const std::lock_guard<std::mutex> lock(m_openMutex);
    m_open.erase(record);
}

bool CMountedVault::Start(const CString& directory)
{
    if (!Valid())
        return false;
    if (m_serving.joinable() && !m_bMounted)
        Stop();  // a mount that ended from outside: its thread is done
    if (m_serving.joinable()) {
        m_strError = "The vault is already mounted.";
        return false;
    }
    m_strDirectory = directory;
    // Read-only to the kernel too, so it refuses every change itself; the kernel checks the
    // modes, and the mount has the type fuse.brellik.
    const char* argv[] = {"brellik", "-o", "ro,default_permissions,fsname=brellik,subtype=brellik", nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
    m_session = fuse_session_new(&args, &MountOperations(), sizeof(fuse_lowlevel_ops), this);
    fuse_opt_free_args(&args);
    if (m_session == nullptr) {
        m_strError = "The mount could not be set up.";
        return false;
    }
    if (fuse_session_mount(m_session, directory) != 0) {
        m_strError = AfxFormat("%s could not be mounted on.", directory.GetString());
        fuse_session_destroy(m_session);
        m_session = nullptr;
        return false;
    }
    // Workers wait in epoll, never in a read, so Stop can wake them all.
    const int fd = fuse_session_fd(m_session);
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_nWake = ::eventfd(0, EFD_CLOEXEC);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bInitialised = false;
        m_bEnded = false;
    }
    m_bMounted = true;
    m_serving = std::thread([this] { Serve(); });

    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, kInitTimeout, [this] { return m_bInitialised || m_bEnded; }) || !m_bInitialised) {
        lock.unlock();
        Stop();
        m_strError = AfxFormat("The mount on %s did not start.", directory.GetString());
        return false;
    }
    return true;
}

void CMountedVault::Worker()
{
    fuse_session* session = m_session;
    // Each worker waits on its own epoll set: the device's requests wake one worker each
    // (EPOLLEXCLUSIVE), not all of them, and the wake descriptor wakes every one.
    const int waits = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event request{};
    request.events = EPOLLIN | EPOLLEXCLUSIVE;
    request.data.u32 = 0;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u32 = 1;
    if (waits < 0 || ::epoll_ctl(waits, EPOLL_CTL_ADD, fuse_session_fd(session), &request) != 0 ||
        ::epoll_ctl(waits, EPOLL_CTL_ADD, m_nWake, &wake) != 0) {
        Log(std::string("a mount thread cannot wait for requests: ") + std::strerror(errno));
        if (waits >= 0)
            ::close(waits);
        EndWorkers();
        return;
    }
    fuse_buf buffer{};
    while (!fuse_session_exited(session)) {
        epoll_event ready[2];
        const int n = ::epoll_wait(waits, ready, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || std::any_of(ready, ready + n, [](const epoll_event& e) { return e.data.u32 == 1; }))
            break;
        const int got = fuse_session_receive_buf(session, &buffer);
        if (got == -EINTR || got == -EAGAIN)
            continue;
        if (got <= 0)
            break;  // unmounted (the session has exited) or the device failed
        fuse_session_process_buf(session, &buffer);
    }
    std::free(buffer.mem);
    ::close(waits);
    EndWorkers();
}

void CMountedVault::EndWorkers()
{
    const uint64_t one = 1;
    (void)!::write(m_nWake, &one, sizeof one);  // stays readable: every worker sees it
}

void CMountedVault::Serve()
{
    const std::size_t count = WorkerCount();
    m_workers.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        m_workers.emplace_back([this] { Worker(); });
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
    // Detaches the mount if it is still there (lazily, so open files do not keep it), and closes
    // the device: the kernel then fails what the open files still ask.
    fuse_session_unmount(m_session);
    fuse_session_destroy(m_session);
    m_session = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_openMutex);
        m_open.clear();
    }
    m_bMounted = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bEnded = true;
        m_changed.notify_all();
    }
    if (m_ended)
        m_ended();
}

void CMountedVault::Stop()
{
    if (!m_serving.joinable())
        return;
    if (m_serving.get_id() == std::this_thread::get_id())
        return;  // called from the end callback: the thread is ending anyway
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bEnded)
            EndWorkers();
    }
    m_serving.join();
    ::close(m_nWake);
    m_nWake = -1;
}

void CMountedVault::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_bEnded; });
}
