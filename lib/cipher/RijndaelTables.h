// The cipher's constant tables, built at compile time from GF(2^8) arithmetic.
#pragma once

#include <framework/Types.h>

#include <array>

namespace brellik::cipher {

namespace tables {

// Multiplication by x modulo x^8 + x^4 + x^3 + x + 1.
constexpr BYTE XTime(BYTE a) { return static_cast<BYTE>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00)); }

// antilog[i] = 0x03^i, so antilog[0] = antilog[255] = 1.
constexpr std::array<BYTE, 256> MakeAntilog()
{
    std::array<BYTE, 256> t{};
    BYTE v = 1;
    for (int i = 0; i < 256; ++i) {
        t[i] = v;
        v = static_cast<BYTE>(v ^ XTime(v));
    }
    return t;
}

constexpr std::array<BYTE, 256> MakeLog(const std::array<BYTE, 256>& antilog)
{
    std::array<BYTE, 256> t{};
    for (int i = 0; i < 255; ++i)
        t[antilog[i]] = static_cast<BYTE>(i);
    return t;
}

constexpr BYTE Rotl(BYTE v, int n) { return static_cast<BYTE>((v << n) | (v >> (8 - n))); }

constexpr std::array<BYTE, 256> MakeSbox(const std::array<BYTE, 256>& antilog, const std::array<BYTE, 256>& log)
{
    std::array<BYTE, 256> t{};
    for (int x = 0; x < 256; ++x) {
        const BYTE inv = x == 0 ? BYTE{0} : antilog[(255 - log[x]) % 255];
        t[x] = static_cast<BYTE>(inv ^ Rotl(inv, 1) ^ Rotl(inv, 2) ^ Rotl(inv, 3) ^ Rotl(inv, 4) ^ 0x63);
    }
    return t;
}

constexpr std::array<BYTE, 256> MakeInverse(const std::array<BYTE, 256>& box)
{
    std::array<BYTE, 256> t{};
    for (int x = 0; x < 256; ++x)
        t[box[x]] = static_cast<BYTE>(x);
    return t;
}

constexpr std::array<DWORD, 30> MakeRoundConstants()
{
    std::array<DWORD, 30> t{};
    BYTE v = 1;
    for (auto& e : t) {
        e = v;
        v = XTime(v);
    }
    return t;
}

}  // namespace tables

inline constexpr std::array<BYTE, 256> kAntilog = tables::MakeAntilog();
inline constexpr std::array<BYTE, 256> kLog = tables::MakeLog(kAntilog);
inline constexpr std::array<BYTE, 256> kSbox = tables::MakeSbox(kAntilog, kLog);
inline constexpr std::array<BYTE, 256> kInvSbox = tables::MakeInverse(kSbox);
inline constexpr std::array<DWORD, 30> kRoundConstants = tables::MakeRoundConstants();

// Row offsets by block width ((columns - 4) / 2), direction (encrypt, decrypt) and row. Only the
// four-column set is ever selected; the wider ones complete the Rijndael definition.
inline constexpr int kShiftOffsets[3][2][4] = {
    {{0, 1, 2, 3}, {0, 3, 2, 1}},
    {{0, 1, 2, 3}, {0, 5, 4, 3}},
    {{0, 1, 3, 4}, {0, 7, 5, 4}},
};

}  // namespace brellik::cipher
