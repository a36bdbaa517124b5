// Shared pieces of the fuzz targets: the fixed password, turning an input into a vault file,
// and the checks that stop a run when an invariant breaks.
#pragma once

#include <framework/Types.h>

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* kFuzzPassword = "fuzz";

// The vault file an input stands for. The first byte picks the form of the rest: even, the rest
// is the file as stored; odd, the record area and the trailer are given in plain and are
// encrypted here (each a chain of its own), while the content area stays as given. The plain
// form lets mutations reach the tables instead of scrambling whole cipher blocks.
std::string VaultFileFromInput(const std::uint8_t* data, std::size_t size);

// The inverse of the plain form for a stored vault: what a seed of the plain form holds.
std::string PlainFormOfVault(const std::string& stored);

// Writes bytes to path, replacing it; aborts the run when that fails.
void WriteFileOrDie(const std::string& path, const std::string& bytes);

// A private scratch directory for the life of the process.
std::string MakeProcessScratch(const char* tag);

// Stops the run with a message: libFuzzer records the input that led here.
[[noreturn]] void FuzzFail(const char* what, const std::string& detail = std::string());
