// The classic format's end-to-end check: header and trailer, the length the catalogue makes, and
// every block's zero fill.
#include "ClassicFormat.h"

#include "BrellikDoc.h"
#include "ClassicLayout.h"
#include "VaultInspection.h"

#include <algorithm>
#include <memory>

namespace {

constexpr UINT kPiece = 1u << 20;

ULONGLONG LoadLE64(const BYTE* p)
{
    ULONGLONG v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

bool AllZero(const BYTE* p, std::size_t n)
{
    return std::all_of(p, p + n, [](BYTE b) { return b == 0; });
}

// Closes the reader on every way out.
struct ReaderGuard {
    CBrellikDoc& doc;
    ~ReaderGuard() { doc.CloseVaultReader(); }
};

}  // namespace

VaultCheck CClassicFormat::Check(const std::function<void(int)>& percent)
{
    VaultCheck check;
    const ReaderGuard guard{m_doc};
    if (!m_doc.OpenVaultReader()) {
        check.problem = m_doc.GetVaultReaderError();
        return check;
    }
    CBrellikFile& reader = *m_pReader;
    const ULONGLONG length = reader.GetLength();

    BYTE region[kVaultHeaderSize];
    reader.Seek(0, CFile::begin);
    reader.Reset();
    if (reader.Read(region, kVaultHeaderSize) != kVaultHeaderSize || !AllZero(region + 8, kVaultHeaderSize - 8)) {
        check.problem = "the header's reserved bytes are not zero";
        return check;
    }
    reader.Seek(static_cast<LONGLONG>(length - kVaultTrailerSize), CFile::begin);
    reader.Reset();
    if (reader.Read(region, kVaultTrailerSize) != kVaultTrailerSize || !AllZero(region + 8, kVaultTrailerSize - 8)) {
        check.problem = "the trailer is damaged";
        return check;
    }
    const ULONGLONG contentBegin = LoadLE64(region);

    ULONGLONG expected = contentBegin + kVaultTrailerSize;
    for (const CFileData& f : m_doc.m_files)
        expected += reader.GetPadedFileLength(f.m_nSize);
    if (expected != length) {
        check.problem =
            AfxFormat(Brellik::Text("the file is %llu bytes long, but its catalogue and trailer make it %llu bytes"),
                      static_cast<unsigned long long>(length), static_cast<unsigned long long>(expected));
        return check;
    }

    const ULONGLONG contentEnd = length - kVaultTrailerSize;
    const ULONGLONG total = contentEnd - contentBegin;
    std::unique_ptr<BYTE[]> buffer(new BYTE[kPiece]);
    // The content area is read in large pieces, whatever the blocks' sizes; each block is
    // decrypted from where it starts in the piece, its chain begun afresh.
    ULONGLONG pieceStart = contentBegin;
    ULONGLONG pieceEnd = contentBegin;
    ULONGLONG offset = contentBegin;
    ULONGLONG done = 0;
    percent(0);
    reader.EnableEncoder(true);
    for (int i = 0; i < m_doc.m_files.GetSize(); ++i) {
        const CFileData& f = m_doc.m_files[i];
        const ULONGLONG padded = reader.GetPadedFileLength(f.m_nSize);
        reader.Reset();
        for (ULONGLONG read = 0; read < padded;) {
            const ULONGLONG at = offset + read;
            if (at == pieceEnd) {
                const UINT size = static_cast<UINT>(std::min<ULONGLONG>(kPiece, contentEnd - at));
                pieceStart = at;
                pieceEnd = at + (size == 0 ? 0 : reader.ReadAt(buffer.get(), size, at));
            }
            // Whole blocks: the content area and every block in it are multiples of 16 long.
            const UINT want = static_cast<UINT>(std::min<ULONGLONG>(pieceEnd - at, padded - read) & ~ULONGLONG(15));
            if (want == 0) {
                check.problem =
                    AfxFormat(Brellik::Text("the content of %s ends early"), StoredPathOf(m_doc, i).GetString());
                return check;
            }
            BYTE* blocks = buffer.get() + (at - pieceStart);
            reader.DecryptBlocks(blocks, want);
            // The writer fills each block's tail with zeros: anything else there is damage.
            const ULONGLONG keep = f.m_nSize > read ? std::min<ULONGLONG>(want, f.m_nSize - read) : 0;
            if (!AllZero(blocks + keep, want - keep)) {
                check.problem =
                    AfxFormat(Brellik::Text("the content of %s is damaged"), StoredPathOf(m_doc, i).GetString());
                return check;
            }
            read += want;
            done += want;
            percent(total == 0 ? 100
                               : static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
        }
        offset += padded;
    }
    check.sound = true;
    return check;
}
