// Which state of which vault a document holds: the vault's identity and the number of saves that
// made its file. A copy put back from earlier has the same identity and a lower counter.
#pragma once

#include <array>
#include <cstdint>

struct CVaultGeneration {
    std::array<std::uint8_t, 16> identity;
    std::uint64_t nSaveCounter;
};
