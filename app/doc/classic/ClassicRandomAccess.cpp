// Random access into a classic vault's content blocks. Each block is one CBC chain from the
// key's initial vector, so any 16-byte block decrypts from the ciphertext block before it: a
// read starts one block early and drops what that block decrypts to.
#include "ClassicFormat.h"

#include "BrellikDoc.h"
#include "ContentReads.h"
#include "VaultContent.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kClassicPieceBytes = 64 * 1024;
constexpr std::size_t kCipherBlock = 16;

ULONGLONG PadToBlock(ULONGLONG n) { return (n + kCipherBlock - 1) & ~ULONGLONG(kCipherBlock - 1); }

class CClassicVaultContent final : public IVaultContent {
public:
    CClassicVaultContent(int fd, const CBrellikAESEncoder& key, std::vector<LONGLONG> offsets,
                         std::vector<ULONGLONG> sizes)
        : m_fd(fd), m_offsets(std::move(offsets)), m_sizes(std::move(sizes))
    {
        m_key = key;
    }

    std::size_t PieceBytes() const override { return kClassicPieceBytes; }

    bool HasContent(int index) const override
    {
        return index >= 0 && static_cast<std::size_t>(index) < m_offsets.size() &&
               m_offsets[static_cast<std::size_t>(index)] >= 0;
    }

    bool ReadPieces(int index, ULONGLONG first, std::size_t count, BYTE* out) const override
    {
        if (!HasContent(index) || count == 0)
            return false;
        const ULONGLONG size = m_sizes[static_cast<std::size_t>(index)];
        const ULONGLONG begin = first * kClassicPieceBytes;
        if (begin >= size)
            return false;
        const ULONGLONG end = std::min<ULONGLONG>(size, begin + ULONGLONG(count) * kClassicPieceBytes);
        // A piece starts on a cipher block, so the chain before it is the stored block ahead.
        const ULONGLONG from = begin == 0 ? 0 : begin - kCipherBlock;
        const std::size_t length = static_cast<std::size_t>(PadToBlock(end) - from);
        // One buffer per thread, kept: a mount's reads are many and alike.
        thread_local std::vector<BYTE> buffer;
        if (buffer.size() < length)
            buffer.resize(length);
        const ULONGLONG at = static_cast<ULONGLONG>(m_offsets[static_cast<std::size_t>(index)]);
        if (!ReadFullyAt(m_fd.Get(), at + from, buffer.data(), length))
            return false;
        CBrellikAESEncoder chain;
        chain = m_key;  // the copy restarts its chain at the initial vector
        if (!chain.Decrypt(buffer.data(), static_cast<UINT>(length)))
            return false;
        std::memcpy(out, buffer.data() + (begin - from), static_cast<std::size_t>(end - begin));
        return true;
    }

private:
    CContentDescriptor m_fd;
    CBrellikAESEncoder m_key;
    std::vector<LONGLONG> m_offsets;
    std::vector<ULONGLONG> m_sizes;
};

}  // namespace

std::shared_ptr<const IVaultContent> CClassicFormat::ShareContent(CString& error)
{
    if (m_pReader == nullptr || !m_doc.m_snapshot.IsOpen() || m_doc.m_pEncoder == nullptr) {
        error = AfxProgramText(Brellik::Text("The vault file is not open."));
        return nullptr;
    }
    std::vector<ULONGLONG> sizes;
    sizes.reserve(static_cast<std::size_t>(m_doc.m_files.GetSize()));
    for (const CFileData& f : m_doc.m_files)
        sizes.push_back(f.m_nSize);
    return std::make_shared<CClassicVaultContent>(m_doc.m_snapshot.Duplicate(), *m_doc.m_pEncoder, BlockOffsets(),
                                                  std::move(sizes));
}
