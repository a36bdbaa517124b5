// Strong vault files built in memory for the tests, with cheap password hash costs.
#pragma once

#include <MemoryFile.h>
#include <strong/StrongVaultFile.h>

#include <string>
#include <vector>

// The least costs a reader accepts, so each test derives its keys in milliseconds.
inline constexpr CStrongKdfParams kTestKdf{kStrongMinOpsLimit, kStrongMinMemKiB};

struct StrongTestVault {
    CStrongHeader header;
    CStrongKey key;
    CStrongCatalogue catalogue;
    std::string bytes;
};

// A vault holding contents as its blocks, the record area standing in as records.
StrongTestVault MakeStrongVault(const std::string& password, const std::vector<std::string>& contents,
                                const std::string& records = "records");

// Opens the vault in bytes and reads every block: ok and the contents, or the first failure with
// the plaintext handed on before it.
struct StrongReadResult {
    StrongStatus status = StrongStatus::ok;
    std::vector<std::string> contents;
};
StrongReadResult ReadStrongVault(const std::string& bytes, const std::string& password);
