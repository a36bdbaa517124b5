// A reader of strong vaults written from the format document alone, on libsodium and the standard
// library: it shares no code with the program, so where the two agree the document suffices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace documented {

struct Folder {
    std::string name;  // UTF-8
    int parent = -1;
    std::string path;  // as stored, backslashes between folders
};

struct File {
    std::string name;  // UTF-8
    int folder = -1;
    std::string bytes;
};

struct Vault {
    std::uint32_t version = 0;
    std::uint64_t saveCounter = 0;
    std::vector<Folder> folders;
    std::vector<File> files;
};

// Opens the whole vault file and returns every entry with its verified content; throws
// std::runtime_error naming the first check that fails.
Vault ReadVault(const std::string& fileBytes, const std::string& password);

}  // namespace documented
