// A few threads that seal and open the chunks of one run side by side: chunks are independent,
// and one core's XChaCha20-Poly1305 is slower than the disk and the classic cipher.
#pragma once

#include <cstddef>
#include <functional>

// Calls work(i) for every i below count on the workers. Start returns at once (or after doing the
// work itself where there are no workers), so the caller can read or write meanwhile; Wait
// returns when every call has returned. One job runs at a time: a second Start from another
// thread waits for the first job's Wait. work must not throw.
class CStrongParallelJob {
public:
    CStrongParallelJob() = default;
    CStrongParallelJob(const CStrongParallelJob&) = delete;
    CStrongParallelJob& operator=(const CStrongParallelJob&) = delete;
    // Waits for a job still running, so nothing it writes outlives its buffers.
    ~CStrongParallelJob();

    void Start(std::size_t count, std::function<void(std::size_t)> work);
    void Wait();
    bool IsRunning() const { return m_bRunning; }

private:
    bool m_bRunning = false;
};

// Start and Wait in one, with the calling thread helping.
void StrongParallelFor(std::size_t count, const std::function<void(std::size_t)>& work);
