// Shared setup for the vault operation tests: scratch files, vaults, a failing disk.
#pragma once

#include "ScriptedUserInterface.h"
#include "StateHome.h"
#include "TempDir.h"

#include <BrellikDoc.h>
#include <framework/HostFile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

inline constexpr const char* kPassword = "pw";

// prefix followed by n in decimal.
std::string Numbered(const std::string& prefix, std::size_t n);

// Every path below root, relative to it, with directories marked by a trailing '/'.
std::set<std::string> TreeOf(const std::filesystem::path& root);

// True when a temporary file of the safe save remains anywhere below root.
bool HasPartialFiles(const std::filesystem::path& root);

// Fails every host write with ENOSPC while it lives.
class DiskFull {
public:
    DiskFull() { AfxSetFileFaultHook(&Fail, nullptr); }
    ~DiskFull() { AfxSetFileFaultHook(nullptr, nullptr); }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    static int Fail(FileOperation op, int, std::size_t, void*);
};

class OperationsTest : public ::testing::Test {
protected:
    // A file below the scratch directory's "src" folder (made as needed).
    std::string Source(const std::string& relative, const std::string& content);
    std::string Scratch(const std::string& relative) const { return dir / relative; }

    // A new document that saves to path on its first add, asking for kPassword once.
    void StartVault(CBrellikDoc& doc, const std::string& path);
    // Opens path in doc with kPassword; the document keeps that password.
    // Opens for reading unless told: the maker of the vault may still hold it.
    void OpenVault(CBrellikDoc& doc, const std::string& path, bool forChange = false);

    ScriptedUserInterface ui;
    TempDir dir;
    // Each test keeps its own rollback record, apart from the files it looks at.
    TempDir stateDir;
    ScopedStateHome stateHome{stateDir.path().string()};
};
