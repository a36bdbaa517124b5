// The sealed catalogue of a strong vault: the entry of every content block and the record
// tables, bound to the vault's header so that a catalogue from another vault, another header or
// another place in the file does not open.
//
// Frame: u32 plaintext length, nonce[24], XChaCha20-Poly1305 of the plaintext (tag appended),
// its associated data the header's CatalogueBinding() and the length field.
// Version 5 plaintext: u64 save counter (the slot's), u32 entry count, per entry prefix[16],
// u64 size and u64 offset in the file, u32 length of the record tables, the tables, then zeros
// up to the next power of two (at least 1 KiB), so the length tells little about the names.
// Version 4 plaintext: u32 entry count, per entry prefix[16] and u64 size, the tables; blocks
// follow the catalogue in entry order.
#pragma once

#include "StrongBlock.h"
#include "StrongFormat.h"
#include "StrongKeys.h"

#include <SecretMemory.h>

#include <vector>

struct CStrongCatalogue {
    ULONGLONG m_nSaveCounter = 0;
    // One entry per file record, in table order, and where each block starts in the file.
    std::vector<CStrongBlockRef> m_blocks;
    std::vector<ULONGLONG> m_offsets;
    // The file and folder tables in their archive encoding, kept out of core dumps.
    CPlainBytes m_records;

    // Stored length of the blocks.
    ULONGLONG ContentLength() const;
};

// Bytes of the frame that starts with these four stored bytes (its plaintext length), or 0 when
// that length is beyond kStrongMaxCatalogueBytes.
ULONGLONG StrongCatalogueFrameLength(const BYTE* lengthField);
// Bytes of the version-5 frame that seals catalogue (its offsets need not be set yet).
ULONGLONG StrongCatalogueSealedLength(const CStrongCatalogue& catalogue);

// A version-5 frame, bound to binding.
std::vector<BYTE> SealStrongCatalogue(const CStrongKey& vaultKey, const std::vector<BYTE>& binding,
                                      const CStrongCatalogue& catalogue);
// ok, or damaged when the frame does not open or what it holds is malformed. A version-4
// catalogue's offsets are left empty.
StrongStatus OpenStrongCatalogue(DWORD version, const CStrongKey& vaultKey, const std::vector<BYTE>& binding,
                                 const BYTE* frame, std::size_t frameLength, CStrongCatalogue& catalogue);
