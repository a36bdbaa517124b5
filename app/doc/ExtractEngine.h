// The rules every file an extraction writes into a folder follows, whichever command asked: the
// folder is held open as a handle; the stored name is checked and fitted to the file system;
// what is there already is looked at without following a link; the replace policy decides; and
// whatever was left out, failed or renamed goes into one report.
#pragma once

#include "BrellikDoc.h"
#include "ExtractReport.h"

#include <framework/DirectoryHandle.h>
#include <framework/Outcome.h>

#include <functional>

// Opens the folder an extraction writes into, never through a link at its end. Fails with the
// outcome to tell: the folder is missing, not a folder, or cannot be opened. subject names the
// file the failure is told of (the folder, or the file to go in it).
COutcome OpenExtractFolder(const CString& folder, CDirectoryHandle& dir, const CString& subject);

class CExtractEngine {
public:
    // How a file already there is asked about: Yes or No, or once per file with Yes to All and
    // Cancel too. The document's policy may replace or keep it without asking.
    enum class Question { yesNo, yesAllNoCancel };
    // leftOut: the stored name is not safe to write; skipped: a file there was kept.
    enum class Step { extracted, leftOut, skipped, failed, stop };

    CExtractEngine(CBrellikDoc& doc, CExtractReport& report, Question question);

    // Extracts record index into dir, shown as folderShown, under its stored name; storedPath
    // names the entry in the report. A file error is reported and the next file may follow;
    // a cancel passes out.
    // freeDescriptors closes other held handles when the process has run out of descriptors.
    Step Extract(int index, const CDirectoryHandle& dir, const CString& folderShown, const CString& storedPath,
                 const std::function<bool()>& freeDescriptors = {});
    int Extracted() const { return m_nExtracted; }
    // The name the last file went in under: its stored name, or the shorter one it was fitted to.
    const CString& HostName() const { return m_strHostName; }

private:
    // Whether the file goes in, asking about one that is there; stop when the person cancels.
    Step Decide(const CDirectoryHandle& dir, const CString& name, const CString& path, COutputFile::Existing& existing);

    CBrellikDoc& m_doc;
    CExtractReport& m_report;
    Question m_question;
    bool m_bReplaceAll = false;
    int m_nExtracted = 0;
    CString m_strHostName;
};

// Keeps one vault reader open for the files of a batch, when any of them is stored; false (the
// outcome set) when the vault cannot be read.
class CHeldVaultReader {
public:
    explicit CHeldVaultReader(CBrellikDoc& doc) : m_doc(doc) {}
    ~CHeldVaultReader();
    CHeldVaultReader(const CHeldVaultReader&) = delete;
    CHeldVaultReader& operator=(const CHeldVaultReader&) = delete;
    bool Hold(bool needed, COutcome& outcome);

private:
    CBrellikDoc& m_doc;
};
