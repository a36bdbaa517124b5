// What the benchmark programs share: timing a piece of work, and stopping at once when a step
// that the figures depend on failed.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

inline double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}
