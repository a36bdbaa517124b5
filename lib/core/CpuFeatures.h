// The one place that probes the processor. The choice of crypto core is made once, at load.
#pragma once

namespace brellik::cpu {

struct Features {
    bool aesni = false;  // AES-NI with SSSE3 and SSE4.1
    bool shani = false;  // SHA extensions with SSSE3 and SSE4.1
    bool avx2 = false;
    bool vaes = false;  // 256-bit AES rounds (with the YMM state that avx2 vouches for)
    bool bmi2 = false;
};

// What the processor offers, read once.
const Features& Detected();

// What the library may use: the detected features, or none at all when the environment
// setting BRELLIK_CRYPTO=portable forces the portable cores.
const Features& Enabled();

}  // namespace brellik::cpu
