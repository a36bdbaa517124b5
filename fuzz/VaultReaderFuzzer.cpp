// Fuzzes the vault file's header and trailer checks and the block layout: a whole vault file
// under a fixed password, opened, then its reader opened and the block offsets computed.
#include "FuzzKit.h"

#include <BrellikDoc.h>
#include <ScriptedUserInterface.h>
#include <classic/ClassicLayout.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace {

const std::string& VaultPath()
{
    static const std::string path = MakeProcessScratch("reader") + "/v.brl";
    return path;
}

// Every offset the reader hands out names a whole block inside the content area, in order.
void CheckOffsets(const CBrellikDoc& doc, const std::vector<LONGLONG>& offsets, ULONGLONG length)
{
    if (offsets.size() != static_cast<std::size_t>(doc.m_files.GetSize()))
        FuzzFail("one offset per record expected");
    LONGLONG next = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const LONGLONG at = offsets[i];
        if (at < 0)
            continue;
        const ULONGLONG padded = (doc.m_files[static_cast<int>(i)].m_nSize + 15) & ~ULONGLONG(15);
        if (at % 16 != 0 || static_cast<ULONGLONG>(at) < kVaultSmallestRecordArea || at < next)
            FuzzFail("a block offset is misplaced", std::to_string(at));
        if (padded > length - kVaultTrailerSize - static_cast<ULONGLONG>(at))
            FuzzFail("a block runs into the trailer", std::to_string(at));
        next = at + static_cast<LONGLONG>(padded);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = VaultFileFromInput(data, size);
    WriteFileOrDie(VaultPath(), file);
    ScriptedUserInterface ui;
    ui.passwords = {kFuzzPassword};
    CBrellikDoc doc;
    const BOOL opened = doc.OnOpenDocument(VaultPath().c_str());
    doc.SetPathName(VaultPath().c_str(), false);
    if (!doc.HasEncoder()) {
        // The reader is checked on its own too, so a catalogue that failed does not hide it.
        auto encoder = std::make_unique<CBrellikAESEncoder>();
        if (!encoder->Init(kFuzzPassword))
            FuzzFail("the fuzz password was refused");
        doc.m_pEncoder = std::move(encoder);
    }
    try {
        if (doc.OpenVaultReader()) {
            if (file.size() < kVaultSmallestRecordArea + kVaultTrailerSize)
                FuzzFail("a reader opened on a file too short to be a vault");
            if (opened)
                CheckOffsets(doc, doc.ComputeBlockOffsets(), file.size());
        } else if (doc.GetVaultReaderError().IsEmpty()) {
            FuzzFail("the reader failed without saying why");
        }
    } catch (const CException&) {
        // A read error of the reader is an answer too.
    }
    doc.CloseVaultReader();
    return 0;
}
