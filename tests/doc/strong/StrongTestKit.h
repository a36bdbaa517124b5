// Strong vault files built in memory for the tests, with cheap password hash costs.
#pragma once

#include <MemoryFile.h>
#include <strong/StrongVaultFile.h>

#include <functional>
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

// The header of the slot that names the strong vault in bytes; fails the test when none does.
CStrongHeader StoredStrongHeader(const std::string& bytes);

// Four files: two small ones of one size around one of two chunks and a little, and an empty one.
const std::vector<std::string>& StrongTestContents();
// Where the first block of a strong vault's bytes starts (after the catalogue a whole-file save
// writes first), and the offset and stored length of block
// index in a vault of StrongTestContents().
ULONGLONG StrongContentStart(const std::string& bytes);
std::pair<std::size_t, std::size_t> StrongBlockAt(const std::string& bytes, std::size_t index);

// The changes a reader of a strong vault must notice, for a vault of StrongTestContents() and
// another one of the same password and layout.
struct StrongTampering {
    const char* what;
    std::function<void(std::string&)> change;
    std::size_t intactBlocks;  // blocks a reader may hand on whole before it stops
};
std::vector<StrongTampering> StrongTamperings(const std::string& vault, const std::string& other);
