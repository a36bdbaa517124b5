// Whole strong vault files through the framework's file class: the header and catalogue that
// begin them, and content blocks streamed in verified runs.
#pragma once

#include "StrongBlock.h"
#include "StrongBlockIo.h"
#include "StrongCatalogue.h"
#include "StrongHeader.h"

#include <framework/File.h>

#include <functional>
#include <string_view>
#include <vector>

// What a reader holds of one strong vault file.
struct CStrongVaultImage {
    // The header of the slot that names the vault (version 5), or the version-4 header.
    CStrongHeader m_header;
    int m_nSlot = 0;
    BYTE m_slotBytes[kStrongSlotBytes] = {};
    // The other slot holds bytes that are not a slot: the save that wrote it may be lost.
    bool m_bOtherSlotDamaged = false;
    CStrongCatalogue m_catalogue;
    ULONGLONG m_nContentStart = 0;
    // Raised by every save; a version-4 file has none and counts as 0.
    ULONGLONG m_nSaveCounter = 0;
    // The end of the last byte the state uses: what lies beyond is left from a save that did not
    // finish, and the next save writes over it.
    ULONGLONG m_nCommittedEnd = 0;

    // Where each catalogue entry's block starts in the file.
    const std::vector<ULONGLONG>& BlockOffsets() const { return m_catalogue.m_offsets; }
};

// Plaintext runs handed on only once every chunk in them has been verified.
using StrongPlainSink = std::function<void(const BYTE* data, std::size_t length)>;

// Reads and decodes the header at the start of the file: for version 5 the slot that names the
// vault, the valid one with the higher counter.
StrongStatus ReadStrongHeader(CFile& file, CStrongVaultImage& image);
// Reads and opens the catalogue the header names, and checks that every block and the catalogue
// lie inside the file apart from each other (version 4: that the file is exactly the header, the
// catalogue and the blocks after it).
StrongStatus ReadStrongCatalogue(CFile& file, const CStrongKey& vaultKey, CStrongVaultImage& image);
// Header, password and catalogue in one: wrongPassword, damaged, notStrong, newerVersion or ok.
StrongStatus OpenStrongVaultFile(CFile& file, std::string_view password, CStrongVaultImage& image,
                                 CStrongKey& vaultKey);

// Streams the block at offset to sink: ok, or damaged when its prefix, any tag or its length is
// wrong (sink has then had only the runs before the damaged one).
StrongStatus ReadStrongBlock(CFile& file, ULONGLONG offset, const CStrongBlockRef& ref, const CStrongKey& vaultKey,
                             const StrongPlainSink& sink);
// The same with the key and buffers of io, which a command reads all its blocks with.
StrongStatus ReadStrongBlock(CFile& file, ULONGLONG offset, const CStrongBlockRef& ref, CStrongBlockIo& io,
                             const StrongPlainSink& sink);

// The same written to out, each run once it has verified, by io's write-behind thread while the
// next runs are read and opened; progress, when set, hears the plaintext bytes written. On
// damage out holds only verified runs, and not all of them.
StrongStatus ReadStrongBlock(CFile& file, ULONGLONG offset, const CStrongBlockRef& ref, CStrongBlockIo& io, CFile& out,
                             const std::function<void(ULONGLONG done)>& progress = {});

// Reads every block and checks every chunk of it; returns the indexes of the damaged blocks, so a
// verify names each file that would not extract. progress, when set, hears the plaintext bytes
// checked of the total after every run (a cancel point for its caller).
std::vector<std::size_t>
FindDamagedStrongBlocks(CFile& file, const CStrongVaultImage& image, const CStrongKey& vaultKey,
                        const std::function<void(ULONGLONG done, ULONGLONG total)>& progress = {});

// Writes a whole version-5 vault's start at the file's beginning: the lead, header's slot (the
// other one empty) and the sealed catalogue, the blocks to follow it in entry order. Sets the
// catalogue's counter and offsets and the header's catalogue place.
void WriteStrongPrologue(CFile& out, CStrongHeader& header, const CStrongKey& vaultKey, CStrongCatalogue& catalogue);
// Writes the header's slot (the one of its counter's parity) in place.
void WriteStrongSlot(CFile& out, const CStrongHeader& header);
// Seals ref.m_nSize bytes read from source into out as the block ref names. False when source
// ends early (the file changed since it was measured); out then holds a partial block.
// progress, when set, hears the plaintext bytes done after every run.
bool WriteStrongBlock(CFile& source, const CStrongBlockRef& ref, const CStrongKey& vaultKey, CFile& out,
                      const std::function<void(ULONGLONG done)>& progress = {});
// The same with the key and buffers of io, which a save writes all its new blocks with.
bool WriteStrongBlock(CFile& source, const CStrongBlockRef& ref, CStrongBlockIo& io, CFile& out,
                      const std::function<void(ULONGLONG done)>& progress = {});
