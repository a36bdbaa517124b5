// Helpers of the proof tests: vaults whose every record-area byte the test chooses, a fault
// plan for the host file seam, and checks of what a folder holds.
#pragma once

#include "ScriptedUserInterface.h"
#include "TempDir.h"

#include <BrellikDoc.h>
#include <framework/HostFile.h>
#include <strong/StrongFormat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kProofPassword = "proof";
// The least password hash costs a strong vault accepts, so the proofs' vaults open in milliseconds.
inline constexpr CStrongKdfParams kProofStrongKdf{kStrongMinOpsLimit, kStrongMinMemKiB};

// True when the file at path starts as a strong vault does.
bool IsStrongVault(const std::string& path);

// The name of a test run on a strong (true) or classic (false) vault.
template <class ParamInfo> std::string FormatName(const ParamInfo& info) { return info.param ? "Strong" : "Classic"; }

// The plain bytes of a record area, written field by field. Areas stay below the archive's
// 4096-byte buffer, so no hand-over fill lies inside them.
class RecordArea {
public:
    explicit RecordArea(std::uint32_t version = 3);
    RecordArea& U8(std::uint8_t v);
    RecordArea& U16(std::uint16_t v);
    RecordArea& U32(std::uint32_t v);
    RecordArea& U64(std::uint64_t v);
    RecordArea& Count(std::uint64_t n);
    RecordArea& Str(const std::string& s);
    RecordArea& Raw(const std::string& bytes);
    // A file record and a folder record of the version the area was made for.
    RecordArea& File(const std::string& name, std::uint64_t size, std::int32_t folder = -1);
    RecordArea& Folder(const std::string& name, std::int32_t parent, const std::string& path);

    const std::string& bytes() const { return m_bytes; }
    std::uint32_t version() const { return m_version; }

private:
    std::string m_bytes;
    std::uint32_t m_version;
};

// A vault file: the record area padded to whole blocks, each content block, the trailer, each
// a chain of its own. The trailer names the record area's end unless told otherwise.
std::string SealVault(const RecordArea& area, const std::vector<std::string>& contents,
                      std::optional<std::uint64_t> trailerValue = std::nullopt);

// Every path below root, relative to it, each with its content; directories map to "/".
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

// True when a temporary file of the safe save remains anywhere below root.
bool HasPartialFiles(const std::filesystem::path& root);

// The names directly inside dir.
std::vector<std::string> Entries(const std::filesystem::path& dir);

// Makes the n-th host operation of one kind (counted from 0) fail with err; with n = -1 it only
// counts. Installed for its lifetime.
class FaultPlan {
public:
    FaultPlan(FileOperation op, int failAt, int err);
    ~FaultPlan();
    FaultPlan(const FaultPlan&) = delete;
    FaultPlan& operator=(const FaultPlan&) = delete;

    int seen() const { return m_seen; }
    bool fired() const { return m_fired; }

private:
    static int Hook(FileOperation op, int fd, std::size_t count, void* context);

    FileOperation m_op;
    int m_failAt;
    int m_err;
    int m_seen = 0;
    bool m_fired = false;
};
