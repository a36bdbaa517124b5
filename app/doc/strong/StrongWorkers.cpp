// The process's chunk workers, started at first use and joined at exit.
#include "StrongWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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

    void Start(std::size_t count, std::function<void(std::size_t)> work)
    {
        // One job at a time; the turn is held until Wait.
        m_turn.lock();
        {
            std::lock_guard lock(m_mutex);
            m_work = std::move(work);
            m_nCount = count;
            m_next.store(0);
            m_nBusy = m_threads.size();
            ++m_nGeneration;
        }
        m_wake.notify_all();
    }

    // Helps with the job, then waits for the workers to finish it.
    void Wait(bool help)
    {
        if (help)
            Drain();
        {
            std::unique_lock lock(m_mutex);
            m_done.wait(lock, [this] { return m_nBusy == 0; });
            m_work = nullptr;
        }
        m_turn.unlock();
    }

private:
    void Drain()
    {
        for (std::size_t i = m_next.fetch_add(1); i < m_nCount; i = m_next.fetch_add(1))
            m_work(i);
    }

    void Serve()
    {
        unsigned long long seen = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_bStopping || m_nGeneration != seen; });
                if (m_bStopping)
                    return;
                seen = m_nGeneration;
            }
            // The job's fields stay fixed until every worker has reported back.
            Drain();
            {
                std::lock_guard lock(m_mutex);
                --m_nBusy;
            }
            m_done.notify_one();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_turn;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::function<void(std::size_t)> m_work;
    std::size_t m_nCount = 0;
    std::atomic<std::size_t> m_next{0};
    std::size_t m_nBusy = 0;
    unsigned long long m_nGeneration = 0;
    bool m_bStopping = false;
};

CChunkWorkers& Workers()
{
    static CChunkWorkers workers;
    return workers;
}

}  // namespace

CStrongParallelJob::~CStrongParallelJob()
{
    if (m_bRunning)
        Wait();
}

void CStrongParallelJob::Start(std::size_t count, std::function<void(std::size_t)> work)
{
    if (m_bRunning)
        Wait();
    // A job of one piece is not worth a hand-over.
    if (!Workers().HasWorkers() || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    Workers().Start(count, std::move(work));
    m_bRunning = true;
}

void CStrongParallelJob::Wait()
{
    if (!m_bRunning)
        return;
    m_bRunning = false;
    Workers().Wait(false);
}

void StrongParallelFor(std::size_t count, const std::function<void(std::size_t)>& work)
{
    if (!Workers().HasWorkers() || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    Workers().Start(count, work);
    Workers().Wait(true);
}
