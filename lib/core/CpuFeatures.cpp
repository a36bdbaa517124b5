// Reads CPUID once and applies the BRELLIK_CRYPTO=portable override.
#include "core/CpuFeatures.h"

#include <cpuid.h>
#include <cstdlib>
#include <cstring>

namespace brellik::cpu {
namespace {

Features Probe()
{
    Features f;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return f;
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    const bool osxsave = (c & bit_OSXSAVE) != 0;
    f.aesni = ssse3 && sse41 && (c & bit_AES) != 0;

    bool avxState = false;
    if (osxsave) {
        unsigned lo = 0, hi = 0;
        __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        avxState = (lo & 0x6) == 0x6;  // XMM and YMM state enabled by the OS
    }
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        f.shani = ssse3 && sse41 && (b & bit_SHA) != 0;
        f.avx2 = avxState && (b & bit_AVX2) != 0;
        f.bmi2 = (b & bit_BMI2) != 0;
        f.vaes = f.aesni && f.avx2 && (c & (1u << 9)) != 0;  // leaf 7 ECX bit 9
    }
    return f;
}

bool PortableForced()
{
    const char* v = std::getenv("BRELLIK_CRYPTO");
    return v != nullptr && std::strcmp(v, "portable") == 0;
}

}  // namespace

const Features& Detected()
{
    static const Features f = Probe();
    return f;
}

const Features& Enabled()
{
    static const Features f = PortableForced() ? Features{} : Detected();
    return f;
}

}  // namespace brellik::cpu
