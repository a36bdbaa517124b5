// What the vault document holds of a strong vault: the header and key the next save writes,
// and the strong vault file that is open, read from the document's one snapshot.
#pragma once

#include "StrongVaultFile.h"

#include <memory>

struct CStrongVaultState {
    // The next save's header (the vault key wrapped under the password) and vault key.
    CStrongHeader m_header;
    CStrongKey m_key;

    // The strong vault file that is open, if any (a vault being converted has none yet): its
    // header, catalogue and content start, and the key its blocks were sealed under. A stored
    // record's block is the catalogue entry of its own index: records are only appended or
    // marked deleted between saves, and a load or a commit numbers them afresh.
    bool m_bHasFile = false;
    CStrongVaultImage m_image;
    CStrongKey m_fileKey;
    // Reads blocks from the snapshot while a save, an extraction or a check runs.
    std::unique_ptr<CFile> m_pReader;
    // With the reader: the content key and buffers every block read through it shares.
    std::unique_ptr<CStrongBlockIo> m_pReadIo;

    // What a save has written, taken over once it is committed.
    CStrongVaultImage m_written;
};
