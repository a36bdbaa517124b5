// The sealed catalogue of a strong vault: the entry of every content block and the record
// tables, bound to the vault's header so that a catalogue from another vault or another header
// does not open.
#pragma once

#include "StrongBlock.h"
#include "StrongFormat.h"
#include "StrongKeys.h"

#include <SecretMemory.h>

#include <vector>

struct CStrongCatalogue {
    // One entry per file record, in table order.
    std::vector<CStrongBlockRef> m_blocks;
    // The file and folder tables in their archive encoding, kept out of core dumps.
    CPlainBytes m_records;

    // Stored length of the content area the blocks make up.
    ULONGLONG ContentLength() const;
};

// Bytes of the frame that starts with these four stored bytes (its plaintext length), or 0 when
// that length is beyond kStrongMaxCatalogueBytes.
ULONGLONG StrongCatalogueFrameLength(const BYTE* lengthField);

// The frame: plaintext length (u32), nonce, sealed plaintext. The header's stored bytes are bound.
std::vector<BYTE> SealStrongCatalogue(const CStrongKey& vaultKey, const BYTE* headerBytes,
                                      const CStrongCatalogue& catalogue);
// ok, or damaged when the frame does not open or what it holds is malformed.
StrongStatus OpenStrongCatalogue(const CStrongKey& vaultKey, const BYTE* headerBytes, const BYTE* frame,
                                 std::size_t frameLength, CStrongCatalogue& catalogue);
