// Fuzzes the strong reader: header, catalogue and every content block of a whole strong vault
// file under a fixed vault key, checking that nothing unverified or out of place comes out.
#include "FuzzKit.h"
#include "StrongFuzzKit.h"

#include <MemoryFile.h>
#include <framework/Exceptions.h>
#include <strong/StrongVaultFile.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemoryFile file(StrongFileFromInput(data, size));
    const std::size_t length = file.data.size();
    CStrongVaultImage image;
    if (ReadStrongHeader(file, image) != StrongStatus::ok) {
        return 0;
    }
    const bool version4 = image.m_header.m_nVersion == STRONG_VAULT_VERSION_4;
    if (length < (version4 ? kStrongHeaderSize : kStrongSlotAt[image.m_nSlot] + kStrongSlotBytes))
        FuzzFail("a header was decoded from a file too short to hold one");
    try {
        if (ReadStrongCatalogue(file, StrongFuzzVaultKey(), image) != StrongStatus::ok)
            return 0;
        // Version 4 is exactly its header, catalogue and blocks; version 5 may have leftovers of
        // an unfinished save after what its state uses.
        if (version4 ? image.m_nCommittedEnd != length : image.m_nCommittedEnd > length)
            FuzzFail("a catalogue was accepted for a file of another length");
        const std::vector<ULONGLONG>& offsets = image.BlockOffsets();
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const CStrongBlockRef& ref = image.m_catalogue.m_blocks[i];
            if (offsets[i] < (version4 ? kStrongHeaderSize : kStrongContentStart) ||
                offsets[i] + StrongBlockLength(ref.m_nSize) > image.m_nCommittedEnd)
                FuzzFail("a block was accepted outside the content", std::to_string(i));
            ULONGLONG handed = 0;
            const StrongStatus status = ReadStrongBlock(file, offsets[i], ref, StrongFuzzVaultKey(),
                                                        [&](const BYTE*, std::size_t n) { handed += n; });
            if (handed > ref.m_nSize || (status == StrongStatus::ok && handed != ref.m_nSize))
                FuzzFail("a block handed on another length than its entry's", std::to_string(i));
        }
    } catch (const CException&) {
        // A read error is an answer too.
    }
    return 0;
}
