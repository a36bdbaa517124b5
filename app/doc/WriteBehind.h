// One thread that writes runs while the caller reads and ciphers the next ones, so a save or an
// extraction, in either format, reads, ciphers and writes at once instead of in turn. One write is
// in flight at a time, so the caller needs only one buffer more than it ciphers into.
#pragma once

#include <framework/File.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

class CWriteBehind {
public:
    CWriteBehind() = default;
    CWriteBehind(const CWriteBehind&) = delete;
    CWriteBehind& operator=(const CWriteBehind&) = delete;
    // Lets a write in flight end (its buffer and file must outlive this), then stops the thread.
    ~CWriteBehind();

    // Waits for the write before (rethrowing its failure), then starts writing length bytes of
    // data to out on the thread: neither may be touched until the next Write or Wait returns.
    // The thread is started at the first write and serves every later one.
    void Write(CFile& out, const BYTE* data, std::size_t length);
    // Returns when no write is in flight; rethrows the failure of the last one.
    void Wait();
    // Wait for a caller that is already failing: the failure of the write is dropped.
    void Settle() noexcept;

    // Writes length bytes of data to out as this thread does, in pieces: one write of several
    // MiB now and then stalls in the kernel for milliseconds.
    static void WriteInPieces(CFile& out, const BYTE* data, std::size_t length);

    // Settles on the way out of a scope, so no write outlives the buffer or file it was given.
    class CSettleGuard {
    public:
        explicit CSettleGuard(CWriteBehind& behind) : m_behind(behind) {}
        CSettleGuard(const CSettleGuard&) = delete;
        CSettleGuard& operator=(const CSettleGuard&) = delete;
        ~CSettleGuard() { m_behind.Settle(); }

    private:
        CWriteBehind& m_behind;
    };

private:
    void Serve();
    void AwaitIdle(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    CFile* m_pOut = nullptr;
    const BYTE* m_pData = nullptr;
    std::size_t m_nLength = 0;
    bool m_bPending = false;
    bool m_bStopping = false;
    std::exception_ptr m_failure;
    // Last member: started once the rest is in place.
    std::thread m_thread;
};
