// Helpers for vault tests: decrypting regions, reading fields, and writing vaults of any
// format version the way older writers laid them out.
#pragma once

#include "ScriptedUserInterface.h"
#include "TempDir.h"

#include <BrellikDoc.h>

#include <string>
#include <vector>

// The plaintext of bytes [from, to) of a stored region, decrypted as one chain from the IV.
std::string DecryptRegion(const std::string& stored, std::size_t from, std::size_t to, const char* password);

std::uint64_t Le64(const std::string& s, std::size_t at);
std::uint32_t Le32(const std::string& s, std::size_t at);

struct LegacyFile {
    std::string name;
    std::string content;
    int folder = -1;
    bool wideName = false;  // store the name (UTF-8 here) in the wide (UTF-16LE) string form
};
struct LegacyFolder {
    std::string name;
    int parent = -1;
    std::string path;   // written only from version 3 on
    bool wide = false;  // store name and path (UTF-8 here) in the wide form
};

// UTF-8 to UTF-16LE, written here apart from the program's own conversion.
std::string TestUtf16(const std::string& utf8);

// Writes a complete vault of the given format version through the archive and the stream.
void WriteVault(const std::string& path, const char* password, DWORD version, const std::vector<LegacyFile>& files,
                const std::vector<LegacyFolder>& folders);

// A new, untitled document that will be saved as path with the given password.
void StartVault(CBrellikDoc& doc, ScriptedUserInterface& ui, const std::string& path, const char* password);
