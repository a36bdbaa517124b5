// The chunk workers: every call of every job runs exactly once, also with jobs from two threads
// at a time and with the caller busy elsewhere between Start and Wait.
#include <strong/StrongWorkers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs jobs of growing size; each index of each job must be seen once.
void RunJobs(int rounds, bool overlapped, std::atomic<int>& mistakes)
{
    for (int round = 0; round < rounds; ++round) {
        const std::size_t count = 1 + static_cast<std::size_t>(round % 40);
        std::vector<std::atomic<int>> seen(count);
        if (overlapped) {
            CStrongParallelJob job;
            job.Start(count, [&](std::size_t i) { seen[i].fetch_add(1); });
            std::this_thread::yield();  // the caller's own work meanwhile
            job.Wait();
        } else {
            StrongParallelFor(count, [&](std::size_t i) { seen[i].fetch_add(1); });
        }
        for (const auto& s : seen)
            mistakes += s.load() != 1;
    }
}

TEST(StrongWorkersTest, EveryCallRunsOnceWhateverRunsBesideIt)
{
    std::atomic<int> mistakes{0};
    std::thread other([&] { RunJobs(400, false, mistakes); });
    RunJobs(400, true, mistakes);
    other.join();
    EXPECT_EQ(mistakes.load(), 0);
}

}  // namespace
