// Runs the crypto benchmarks and ends with a table of our throughput against OpenSSL's, pair by pair.
#include "cipher/Rijndael.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Benchmarks are named "<pair>/brellik" and "<pair>/openssl"; this keeps each one's rate.
class PairingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const auto rate = run.counters.find("bytes_per_second");
            if (rate == run.counters.end())
                continue;
            const std::string name = run.benchmark_name();
            for (const char* side : {"brellik", "openssl"}) {
                const std::string marker = std::string("/") + side;
                const auto at = name.find(marker);
                if (at != std::string::npos && (at + marker.size() == name.size() || name[at + marker.size()] == '/'))
                    m_rates[name.substr(0, at)][side] = rate->second.value;
            }
        }
    }

    void PrintTable() const
    {
        std::printf("\n%-14s %14s %14s %8s\n", "pair", "brellik MB/s", "openssl MB/s", "ratio");
        for (const auto& [pair, sides] : m_rates) {
            const auto ours = sides.find("brellik");
            const auto theirs = sides.find("openssl");
            const double a = ours != sides.end() ? ours->second / 1e6 : 0.0;
            const double b = theirs != sides.end() ? theirs->second / 1e6 : 0.0;
            if (a > 0 && b > 0)
                std::printf("%-14s %14.1f %14.1f %8.3f\n", pair.c_str(), a, b, a / b);
            else
                std::printf("%-14s %14.1f %14.1f %8s\n", pair.c_str(), a, b, "-");
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_rates;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("cipher core: %s\n", brellik::cipher::Provider());
    PairingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
