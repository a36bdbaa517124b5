// What an extraction of several files tells at its end: the entries it left out, the links it did
// not follow, the files it could not write, and the names it shortened. Every name in it is
// escaped, so a hostile name can neither start a line nor steer a terminal.
#pragma once

#include <framework/Exceptions.h>
#include <framework/Outcome.h>

#include <vector>

class CExtractReport {
public:
    // An entry whose stored name (storedPath: its path in the vault) is not safe to write.
    void LeftOut(const CString& storedPath);
    void LeftOutFolder(const CString& storedPath);
    // A symbolic link stands where a folder was to be made.
    void NotFollowed(const CString& hostPath);
    // The file at hostPath could not be written; why says so.
    void Failed(const CString& hostPath, const COutcome& why);
    void Failed(const CString& hostPath, const CString& why, OutcomeKind kind = OutcomeKind::outputFailed);
    // An error while the file was written; when it was the vault that could not be read, the
    // item is about the vault.
    void Failed(const CString& hostPath, const CFileException& error, const CString& vaultPath);
    // A name too long for the file system, extracted as the shorter one.
    void Renamed(const CString& what, const CString& as);

    bool HasProblems() const { return !m_leftOut.empty() || !m_notFollowed.empty() || !m_failed.empty(); }
    // What was left out or failed, as one warning; nothing when all went in.
    COutcome Problems(const CString& folder) const;
    // The shortened names, as one notice; nothing when there are none.
    COutcome Renamings(const CString& folder) const;
    // Tells both through the seam, as far as there is anything to tell.
    void Tell(const CString& folder) const;

private:
    std::vector<COutcomeItem> m_leftOut;
    std::vector<COutcomeItem> m_notFollowed;
    std::vector<COutcomeItem> m_failed;
    std::vector<COutcomeItem> m_renamed;
};
