// One extraction engine for Extract, the multi-row extract and Extract All.
#include "ExtractEngine.h"

#include "PrintableName.h"
#include "SafePath.h"

#include <framework/Cancel.h>
#include <framework/OutputFile.h>
#include <framework/UserInterface.h>

#include <cerrno>
#include <cstring>

COutcome OpenExtractFolder(const CString& folder, CDirectoryHandle& dir, const CString& subject)
{
    const CDirectoryHandle::Result result = dir.OpenChosen(folder);
    const CString shown = PrintableName(folder);
    switch (result) {
    case CDirectoryHandle::Result::opened: return {};
    case CDirectoryHandle::Result::missing:
        return AfxOutcome(OutcomeKind::outputFailed, OutcomeSubject::destination, subject,
                          AfxFormat(Brellik::Text("The folder %s does not exist."), shown.GetString()),
                          std::strerror(ENOENT));
    case CDirectoryHandle::Result::notFolder:
        return AfxOutcome(OutcomeKind::outputFailed, OutcomeSubject::destination, subject,
                          AfxFormat(Brellik::Text("%s is not a folder."), shown.GetString()), "not a folder");
    case CDirectoryHandle::Result::symbolicLink:
        return AfxOutcome(OutcomeKind::refused, OutcomeSubject::destination, subject,
                          AfxFormat(Brellik::Text("%s is a symbolic link; not followed"), shown.GetString()),
                          "is a symbolic link; not followed");
    default: break;
    }
    const int error = dir.GetError();
    return AfxOutcome(
        OutcomeKind::outputFailed, OutcomeSubject::destination, subject,
        AfxFormat(Brellik::Text("The folder %s cannot be opened: %s"), shown.GetString(), std::strerror(error)),
        std::strerror(error));
}

CExtractEngine::CExtractEngine(CBrellikDoc& doc, CExtractReport& report, Question question)
    : m_doc(doc), m_report(report), m_question(question)
{
}

CExtractEngine::Step CExtractEngine::Decide(const CDirectoryHandle& dir, const CString& name, const CString& path,
                                            COutputFile::Existing& existing)
{
    // Replacing without a question needs no look first: the output replaces a file only once it
    // is complete, and never anything but a file or a link.
    existing = COutputFile::Existing::replace;
    if (m_bReplaceAll || m_doc.m_existingFilePolicy == CBrellikDoc::ExistingFilePolicy::overwrite)
        return Step::extracted;
    existing = COutputFile::Existing::refuse;
    const OutputTarget there = AfxProbeOutput(dir, name);
    if (there == OutputTarget::none) {
        existing = COutputFile::Existing::expectAbsent;  // the output need not look again
        return Step::extracted;
    }
    if (there != OutputTarget::regular && there != OutputTarget::symbolicLink)
        return Step::extracted;  // nothing to replace; a folder or device there is refused later
    if (m_doc.m_existingFilePolicy == CBrellikDoc::ExistingFilePolicy::skip)
        return Step::skipped;
    const UINT type = m_question == Question::yesNo ? MB_YESNO : MB_YESALLNOCANCEL | MB_ICONQUESTION;
    switch (AfxGetUserInterface().AskReplace(PrintableName(path), type)) {
    case IDCANCEL: return m_question == Question::yesNo ? Step::skipped : Step::stop;
    case IDYESALL: m_bReplaceAll = true; break;
    case IDYES: break;
    default: return Step::skipped;
    }
    existing = COutputFile::Existing::replace;
    return Step::extracted;
}

CExtractEngine::Step CExtractEngine::Extract(int index, const CDirectoryHandle& dir, const CString& folderShown,
                                             const CString& storedPath, const std::function<bool()>& freeDescriptors)
{
    const CString& stored = m_doc.m_files[index].m_strName;
    m_strHostName.Empty();
    if (!IsSafeEntryName(stored)) {
        m_report.LeftOut(storedPath);
        return Step::leftOut;
    }
    const CString name = FitHostName(stored);
    m_strHostName = name;
    if (name != stored)
        m_report.Renamed(PrintableName(storedPath), PrintableName(name));
    const CString path = JoinHostPath(folderShown, name);
    // One file that cannot be written (a folder in its place, a full disk) must not end the
    // extraction of the others; the report at the end names it.
    if (m_doc.m_existingFilePolicy == CBrellikDoc::ExistingFilePolicy::ask && !m_bReplaceAll) {
        // As tar does: written first and linked in under a free name, looked at and asked about
        // only when the name turns out to be taken, so a fresh folder costs no look per file.
        try {
            if (!m_doc.ExtractInto(index, dir, name, path, COutputFile::Existing::expectAbsent, freeDescriptors)) {
                m_report.Failed(path, m_doc.GetLastOutcome());
                return Step::failed;
            }
            ++m_nExtracted;
            return Step::extracted;
        } catch (const CFileException& e) {
            if (e.m_lOsError != EEXIST) {
                m_report.Failed(path, e, m_doc.GetPathName());
                return Step::failed;
            }
        }
    }
    COutputFile::Existing existing = COutputFile::Existing::refuse;
    if (const Step step = Decide(dir, name, path, existing); step != Step::extracted)
        return step;
    try {
        if (!m_doc.ExtractInto(index, dir, name, path, existing, freeDescriptors)) {
            m_report.Failed(path, m_doc.GetLastOutcome());
            return Step::failed;
        }
    } catch (const CFileException& e) {
        m_report.Failed(path, e, m_doc.GetPathName());
        return Step::failed;
    }
    ++m_nExtracted;
    return Step::extracted;
}

CHeldVaultReader::~CHeldVaultReader() { m_doc.ReleaseHeldReader(); }

bool CHeldVaultReader::Hold(bool needed, COutcome& outcome)
{
    if (!needed)
        return true;
    if (m_doc.HoldVaultReader())
        return true;
    outcome = m_doc.GetLastOutcome();
    return false;
}
