// A few threads that seal and open the chunks of one run side by side: chunks are independent,
// and one core's XChaCha20-Poly1305 is slower than the disk and the classic cipher.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

struct CStrongJobState;

// Calls work(i) for every i below count on the workers. Start returns at once (or after doing the
// work itself where there are no workers), so the caller can read or write meanwhile; Wait does
// whatever no worker has taken yet and returns when every call has returned. work must not
// throw.
class CStrongParallelJob {
public:
    CStrongParallelJob() = default;
    CStrongParallelJob(const CStrongParallelJob&) = delete;
    CStrongParallelJob& operator=(const CStrongParallelJob&) = delete;
    // Waits for a job still running, so nothing it writes outlives its buffers.
    ~CStrongParallelJob();

    void Start(std::size_t count, std::function<void(std::size_t)> work);
    void Wait();
    bool IsRunning() const { return m_pState != nullptr; }

private:
    std::shared_ptr<CStrongJobState> m_pState;
};

// Start and Wait in one, with the calling thread helping.
void StrongParallelFor(std::size_t count, const std::function<void(std::size_t)>& work);
