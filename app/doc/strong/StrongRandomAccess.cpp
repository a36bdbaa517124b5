// Random access into a strong vault's content blocks: the chunks that cover a range are read and
// each one opened and verified on its own, as chunks do not depend on each other. The chunk nonces
// come from the catalogue's prefix, so a block moved or taken from elsewhere fails its tags here
// as it would in a whole pass.
#include "StrongVaultFormat.h"

#include "BrellikDoc.h"
#include "ContentReads.h"
#include "StrongBlock.h"
#include "VaultContent.h"

#include <algorithm>
#include <vector>

namespace {

class CStrongVaultContent final : public IVaultContent {
public:
    CStrongVaultContent(int fd, const CStrongKey& contentKey, std::vector<ULONGLONG> offsets,
                        std::vector<CStrongBlockRef> blocks, std::vector<bool> stored)
        : m_fd(fd), m_key(contentKey), m_offsets(std::move(offsets)), m_blocks(std::move(blocks)),
          m_stored(std::move(stored))
    {
    }

    std::size_t PieceBytes() const override { return kStrongChunkBytes; }

    bool HasContent(int index) const override
    {
        return index >= 0 && static_cast<std::size_t>(index) < m_stored.size() &&
               m_stored[static_cast<std::size_t>(index)];
    }

    bool ReadPieces(int index, ULONGLONG first, std::size_t count, BYTE* out) const override
    {
        if (!HasContent(index) || count == 0)
            return false;
        const CStrongBlockRef& ref = m_blocks[static_cast<std::size_t>(index)];
        const ULONGLONG chunks = StrongChunkCount(ref.m_nSize);
        if (first >= chunks || count > chunks - first)
            return false;
        const ULONGLONG begin = StrongChunkOffset(first);
        const ULONGLONG end = std::min(StrongChunkOffset(first + count), StrongBlockLength(ref.m_nSize));
        // One buffer per thread, kept: a mount's reads are many and alike.
        thread_local std::vector<BYTE> sealed;
        const auto length = static_cast<std::size_t>(end - begin);
        if (sealed.size() < length)
            sealed.resize(length);
        if (!ReadFullyAt(m_fd.Get(), m_offsets[static_cast<std::size_t>(index)] + begin, sealed.data(), length))
            return false;
        return OpenStrongChunks(m_key, ref, first, count, sealed.data(), out);
    }

private:
    CContentDescriptor m_fd;
    CStrongKey m_key;
    std::vector<ULONGLONG> m_offsets;
    std::vector<CStrongBlockRef> m_blocks;
    std::vector<bool> m_stored;
};

}  // namespace

std::shared_ptr<const IVaultContent> CStrongVaultFormat::ShareContent(CString& error)
{
    if (!m_state.m_bHasFile && m_pConvertFrom != nullptr)
        return m_pConvertFrom->ShareContent(error);
    if (!m_state.m_bHasFile || m_state.m_pReader == nullptr) {
        error = AfxProgramText(Brellik::Text("The vault file is not open."));
        return nullptr;
    }
    const CFileTable& files = m_doc.m_files;
    std::vector<ULONGLONG> offsets = m_state.m_image.BlockOffsets();
    std::vector<CStrongBlockRef> blocks = m_state.m_image.m_catalogue.m_blocks;
    std::vector<bool> stored(static_cast<std::size_t>(files.GetSize()), false);
    for (int i = 0; i < files.GetSize(); ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        stored[at] = files[i].m_strSourcePath.IsEmpty() && at < blocks.size() && at < offsets.size();
    }
    return std::make_shared<CStrongVaultContent>(m_doc.m_snapshot.Duplicate(),
                                                 DeriveStrongSubkey(m_state.m_fileKey, StrongKeyPurpose::content),
                                                 std::move(offsets), std::move(blocks), std::move(stored));
}
