// The vault document and the rollback record: an open that finds a vault older than a state of it
// seen before asks whether to go on, and every open and save records the counter it saw or wrote.
#include "BrellikDoc.h"

#include "RollbackRecord.h"

#include <framework/UserInterface.h>

#include <cinttypes>

bool CBrellikDoc::CheckSeenGeneration(const CString& path)
{
    m_bOlderThanSeen = false;
    const std::optional<CVaultGeneration> generation = VaultGeneration();
    if (!generation)
        return true;
    CRollbackRecord record(CRollbackRecord::DefaultFolder());
    const std::optional<std::uint64_t> seen = record.Highest(generation->identity);
    const std::uint64_t counter = generation->nSaveCounter;
    if (!seen || counter >= *seen) {
        // The record is a safeguard, not a condition of opening: a state folder that cannot be
        // written leaves the vault readable.
        (void)record.Raise(generation->identity, counter);
        return true;
    }
    OlderStateAnswer answer = OlderStateAnswer::accept;
    if (!m_bAcceptOlderState) {
        const CString text = AfxFormat(
            Brellik::Text("The vault %s is older than a state of it opened or saved here before (save %llu of it was "
                          "seen; this is save %llu). An earlier copy may have been put back in its place: files "
                          "added or changed since are missing from it."),
            path.GetString(), static_cast<unsigned long long>(*seen), static_cast<unsigned long long>(counter));
        answer = AfxGetUserInterface().AskOpenOlderState(path, text);
    }
    switch (answer) {
    case OlderStateAnswer::cancel: return false;
    case OlderStateAnswer::open: m_bOlderThanSeen = true; return true;
    case OlderStateAnswer::accept: (void)record.Accept(generation->identity, counter); return true;
    }
    return false;
}

void CBrellikDoc::RecordSavedGeneration()
{
    const std::optional<CVaultGeneration> generation = VaultGeneration();
    if (!generation)
        return;
    CRollbackRecord record(CRollbackRecord::DefaultFolder());
    (void)record.Raise(generation->identity, generation->nSaveCounter);  // as at an open
    // A save over an older state is still older than the one seen until its counter passes it.
    const std::optional<std::uint64_t> seen = record.Highest(generation->identity);
    m_bOlderThanSeen = seen && generation->nSaveCounter < *seen;
}
