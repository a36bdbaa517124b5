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
    CStrongHeader m_header;
    BYTE m_headerBytes[kStrongHeaderSize] = {};
    CStrongCatalogue m_catalogue;
    ULONGLONG m_nContentStart = 0;

    // Where each catalogue entry's block starts in the file.
    std::vector<ULONGLONG> BlockOffsets() const;
};

// Plaintext runs handed on only once every chunk in them has been verified.
using StrongPlainSink = std::function<void(const BYTE* data, std::size_t length)>;

// Reads and decodes the header at the start of the file.
StrongStatus ReadStrongHeader(CFile& file, CStrongVaultImage& image);
// Reads and opens the catalogue after the header, and checks that the file is exactly the header,
// the catalogue and the content the catalogue describes.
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

// Writes the header and the sealed catalogue at the file's position.
void WriteStrongPrologue(CFile& out, const CStrongHeader& header, const CStrongKey& vaultKey,
                         const CStrongCatalogue& catalogue);
// Seals ref.m_nSize bytes read from source into out as the block ref names. False when source
// ends early (the file changed since it was measured); out then holds a partial block.
// progress, when set, hears the plaintext bytes done after every run.
bool WriteStrongBlock(CFile& source, const CStrongBlockRef& ref, const CStrongKey& vaultKey, CFile& out,
                      const std::function<void(ULONGLONG done)>& progress = {});
// The same with the key and buffers of io, which a save writes all its new blocks with.
bool WriteStrongBlock(CFile& source, const CStrongBlockRef& ref, CStrongBlockIo& io, CFile& out,
                      const std::function<void(ULONGLONG done)>& progress = {});
