// Random 4 KiB reads of one file, as a program reading a mounted vault makes them: each read
// at an offset drawn uniformly over the file (4 KiB aligned), timed alone. Prints the median,
// the 99th percentile and the slowest, in milliseconds, on one line.
// Usage: brellik_bench_mount_reads FILE [READS=10000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [READS]\n", argv[0]);
        return 2;
    }
    const long reads = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10000;
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 4096 || reads <= 0) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr off_t kRead = 4096;
    std::mt19937_64 random(20231225);
    std::uniform_int_distribution<off_t> block(0, st.st_size / kRead - 1);
    std::vector<char> buffer(kRead);
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(reads));
    for (long i = 0; i < reads; ++i) {
        const off_t offset = block(random) * kRead;
        const auto start = std::chrono::steady_clock::now();
        const ssize_t got = ::pread(fd, buffer.data(), kRead, offset);
        const auto end = std::chrono::steady_clock::now();
        if (got != kRead) {
            std::fprintf(stderr, "%s: short read at %lld\n", argv[1], static_cast<long long>(offset));
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    ::close(fd);
    std::sort(ms.begin(), ms.end());
    // The value below which the given hundredths of the reads fall.
    const auto at = [&](std::size_t hundredths) { return ms[std::min(ms.size() - 1, ms.size() * hundredths / 100)]; };
    std::printf("%.3f %.3f %.3f\n", at(50), at(99), ms.back());
    return 0;
}
