// The write-behind thread of saves and extractions.
#include "WriteBehind.h"

#include <algorithm>
#include <utility>

namespace {
// Measured: one 4 MiB write at a time stalls now and then in the kernel (several seconds of
// system time over 1 GiB, and 8 ms a write for the last run of each file of a tree); 512 KiB
// pieces do not, and cost no more otherwise.
constexpr std::size_t kPiece = 512 * 1024;
}  // namespace

CWriteBehind::~CWriteBehind()
{
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock lock(m_mutex);
        AwaitIdle(lock);
        m_bStopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CWriteBehind::AwaitIdle(std::unique_lock<std::mutex>& lock)
{
    m_changed.wait(lock, [this] { return !m_bPending; });
}

void CWriteBehind::Write(CFile& out, const BYTE* data, std::size_t length)
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Serve(); });
    {
        // The wait for the write before and the hand-over in one hold of the lock: each taking
        // of it can cost a system call while the thread holds it.
        std::unique_lock lock(m_mutex);
        AwaitIdle(lock);
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        m_pOut = &out;
        m_pData = data;
        m_nLength = length;
        m_bPending = true;
    }
    m_changed.notify_all();
}

void CWriteBehind::Wait()
{
    std::unique_lock lock(m_mutex);
    AwaitIdle(lock);
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void CWriteBehind::Settle() noexcept
{
    std::unique_lock lock(m_mutex);
    AwaitIdle(lock);
    m_failure = nullptr;
}

void CWriteBehind::WriteInPieces(CFile& out, const BYTE* data, std::size_t length)
{
    for (std::size_t done = 0; done < length;) {
        const std::size_t piece = std::min(length - done, kPiece);
        out.Write(data + done, static_cast<UINT>(piece));
        done += piece;
    }
}

void CWriteBehind::Serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bPending || m_bStopping; });
        if (!m_bPending)
            return;
        CFile* out = m_pOut;
        const BYTE* data = m_pData;
        const std::size_t length = m_nLength;
        lock.unlock();
        std::exception_ptr failure;
        try {
            WriteInPieces(*out, data, length);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_failure = std::move(failure);  // the caller may drop it before this thread takes the lock again
        m_bPending = false;
        // Told with the lock let go, so the caller it wakes does not wait on the lock at once.
        lock.unlock();
        m_changed.notify_all();
        lock.lock();
    }
}
