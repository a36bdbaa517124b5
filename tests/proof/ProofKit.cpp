// Helpers of the proof tests.
#include "ProofKit.h"

#include <classic/ClassicLayout.h>
#include <brellik/BrellikEncoder.h>
#include <framework/MirrorFile.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

RecordArea::RecordArea(std::uint32_t version) : m_version(version)
{
    U32(VAULT_SIGNATURE).U32(version);
    m_bytes.append(kVaultHeaderSize - 8, '\0');
}

RecordArea& RecordArea::U8(std::uint8_t v)
{
    m_bytes.push_back(static_cast<char>(v));
    return *this;
}

RecordArea& RecordArea::U16(std::uint16_t v) { return U8(std::uint8_t(v)).U8(std::uint8_t(v >> 8)); }
RecordArea& RecordArea::U32(std::uint32_t v) { return U16(std::uint16_t(v)).U16(std::uint16_t(v >> 16)); }
RecordArea& RecordArea::U64(std::uint64_t v) { return U32(std::uint32_t(v)).U32(std::uint32_t(v >> 32)); }

RecordArea& RecordArea::Count(std::uint64_t n)
{
    if (n < 0xFFFF)
        return U16(std::uint16_t(n));
    return U16(0xFFFF).U32(std::uint32_t(n));
}

RecordArea& RecordArea::Str(const std::string& s)
{
    if (s.size() < 0xFF)
        U8(std::uint8_t(s.size()));
    else if (s.size() < 0xFFFE)
        U8(0xFF).U16(std::uint16_t(s.size()));
    else
        U8(0xFF).U16(0xFFFF).U32(std::uint32_t(s.size()));
    return Raw(s);
}

RecordArea& RecordArea::Raw(const std::string& bytes)
{
    m_bytes += bytes;
    return *this;
}

RecordArea& RecordArea::File(const std::string& name, std::uint64_t size, std::int32_t folder)
{
    Str(name).U64(size);
    if (m_version > 1)
        U32(static_cast<std::uint32_t>(folder));
    return *this;
}

RecordArea& RecordArea::Folder(const std::string& name, std::int32_t parent, const std::string& path)
{
    Str(name).U32(static_cast<std::uint32_t>(parent));
    if (m_version > 2)
        Str(path);
    return *this;
}

namespace {

std::string Sealed(std::string plain)
{
    plain.resize((plain.size() + 15) & ~std::size_t(15), '\0');
    CBrellikAESEncoder encoder;
    if (!encoder.Init(kProofPassword) ||
        !encoder.Encrypt(reinterpret_cast<BYTE*>(plain.data()), static_cast<UINT>(plain.size())))
        throw std::runtime_error("the encoder refused a whole number of blocks");
    return plain;
}

}  // namespace

std::string SealVault(const RecordArea& area, const std::vector<std::string>& contents,
                      std::optional<std::uint64_t> trailerValue)
{
    std::string file = Sealed(area.bytes());
    const std::uint64_t recordEnd = file.size();
    for (const std::string& c : contents)
        file += Sealed(c);
    std::string trailer(kVaultTrailerSize, '\0');
    const std::uint64_t named = trailerValue.value_or(recordEnd);
    for (int i = 0; i < 8; ++i)
        trailer[static_cast<std::size_t>(i)] = static_cast<char>(named >> (8 * i));
    return file + Sealed(trailer);
}

bool IsStrongVault(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[sizeof kStrongMagic] = {};
    return in.read(head, sizeof head) &&
           std::equal(head, head + sizeof head, kStrongMagic, [](char a, BYTE b) { return static_cast<BYTE>(a) == b; });
}

std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> out;
    if (!fs::exists(root))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        const fs::file_status s = fs::symlink_status(e.path());
        std::string what = "<not a file or folder>";
        if (fs::is_directory(s))
            what = "/";
        else if (fs::is_regular_file(s))
            what = ReadWholeFile(e.path().string());
        out.emplace(rel, std::move(what));
    }
    return out;
}

bool HasPartialFiles(const fs::path& root)
{
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().find(CMirrorFile::kMirrorMarker) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> Entries(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

FaultPlan::FaultPlan(FileOperation op, int failAt, int err) : m_op(op), m_failAt(failAt), m_err(err)
{
    AfxSetFileFaultHook(&Hook, this);
}

FaultPlan::~FaultPlan() { AfxSetFileFaultHook(nullptr, nullptr); }

int FaultPlan::Hook(FileOperation op, int, std::size_t, void* context)
{
    auto* plan = static_cast<FaultPlan*>(context);
    if (op != plan->m_op)
        return 0;
    if (plan->m_seen++ != plan->m_failAt)
        return 0;
    plan->m_fired = true;
    return plan->m_err;
}
