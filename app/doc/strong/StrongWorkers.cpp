// The process's chunk workers, started at first use and joined at exit.
#include "StrongWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// One job: its calls are claimed one by one, by the workers and by the caller that waits. A
// worker that wakes late for a finished job finds nothing left to claim, so a caller never waits
// for a worker that has no work.
struct CStrongJobState {
    std::function<void(std::size_t)> work;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> completed{0};
    std::mutex mutex;
    std::condition_variable finished;

    void Drain()
    {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            work(i);
            if (completed.fetch_add(1) + 1 == count) {
                std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
    }

    void AwaitAll()
    {
        Drain();
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return completed.load() == count; });
    }
};

namespace {

// Enough to outrun a disk; the machine is shared with whatever else the user runs.
constexpr unsigned kMaxWorkers = 7;

class CChunkWorkers {
public:
    CChunkWorkers()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::min(kMaxWorkers, cores - 1);
        for (unsigned i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { Serve(); });
    }

    ~CChunkWorkers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bStopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    bool HasWorkers() const { return !m_threads.empty(); }

    // Offers the job to the workers; the newest job is the one they take up.
    void Offer(const std::shared_ptr<CStrongJobState>& job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pJob = job;
            ++m_nGeneration;
        }
        m_wake.notify_all();
    }

private:
    void Serve()
    {
        unsigned long long seen = 0;
        for (;;) {
            std::shared_ptr<CStrongJobState> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_bStopping || m_nGeneration != seen; });
                if (m_bStopping)
                    return;
                seen = m_nGeneration;
                job = m_pJob;
            }
            if (job)
                job->Drain();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<CStrongJobState> m_pJob;
    unsigned long long m_nGeneration = 0;
    bool m_bStopping = false;
};

CChunkWorkers& Workers()
{
    static CChunkWorkers workers;
    return workers;
}

std::shared_ptr<CStrongJobState> MakeJob(std::size_t count, std::function<void(std::size_t)> work)
{
    auto job = std::make_shared<CStrongJobState>();
    job->work = std::move(work);
    job->count = count;
    return job;
}

}  // namespace

CStrongParallelJob::~CStrongParallelJob() { Wait(); }

void CStrongParallelJob::Start(std::size_t count, std::function<void(std::size_t)> work)
{
    Wait();
    // A job of one piece is not worth a hand-over.
    if (!Workers().HasWorkers() || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    m_pState = MakeJob(count, std::move(work));
    Workers().Offer(m_pState);
}

void CStrongParallelJob::Wait()
{
    if (m_pState == nullptr)
        return;
    const std::shared_ptr<CStrongJobState> job = std::move(m_pState);
    m_pState = nullptr;
    job->AwaitAll();
}

void StrongParallelFor(std::size_t count, const std::function<void(std::size_t)>& work)
{
    CStrongParallelJob job;
    job.Start(count, work);
    job.Wait();
}
