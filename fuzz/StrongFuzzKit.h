// Pieces of the strong reader's fuzz target: its fixed vault key, and turning an input into a
// strong vault file.
#pragma once

#include <strong/StrongKeys.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The vault key every fuzzed strong vault is read with (no password hash per input).
const CStrongKey& StrongFuzzVaultKey();

// The strong vault file an input stands for. The first byte picks the form of the rest: even, the
// rest is the file as stored; odd, the header's checks and the catalogue are given in plain and
// are sealed here, so mutations reach the catalogue's fields. Version 5: both slots' checks are
// made again, and the catalogue the naming slot points to (its frame's plaintext given in plain,
// the slot's frame length fitted to the file) is sealed. Version 4: the header with any check
// bytes, the catalogue's plaintext length as u32, its nonce, and that plaintext. The content
// stays as given.
std::string StrongFileFromInput(const std::uint8_t* data, std::size_t size);

// The plain form of a stored strong vault sealed under StrongFuzzVaultKey.
std::string PlainFormOfStrongVault(const std::string& stored);
