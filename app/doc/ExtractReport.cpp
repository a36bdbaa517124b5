// The report of an extraction of several files, built item by item.
#include "ExtractReport.h"

#include "PrintableName.h"

#include <framework/UserInterface.h>

#include <cstring>

namespace {
COutcomeItem Line(const CString& line, OutcomeKind kind = OutcomeKind::refused)
{
    COutcomeItem item;
    item.line = line;
    item.kind = kind;
    return item;
}
}  // namespace

void CExtractReport::LeftOut(const CString& storedPath) { m_leftOut.push_back(Line(PrintableName(storedPath))); }

void CExtractReport::LeftOutFolder(const CString& storedPath)
{
    m_leftOut.push_back(Line(AfxFormat(Brellik::Text("folder %s"), PrintableName(storedPath).GetString())));
}

void CExtractReport::NotFollowed(const CString& hostPath)
{
    m_notFollowed.push_back(
        Line(AfxFormat(Brellik::Text("%s is a symbolic link; not followed"), PrintableName(hostPath).GetString())));
}

void CExtractReport::Failed(const CString& hostPath, const COutcome& why)
{
    COutcomeItem item;
    item.name = PrintableName(hostPath);
    item.detail = PrintableName(why.Detail());
    item.kind = why.kind;
    // A refusal of the file itself reads on from its name ("P is a folder; ..."); any other
    // reason is told after it.
    const bool namesIt = why.subject == OutcomeSubject::destination && !why.detail.IsEmpty();
    item.line = namesIt ? PrintableName(why.message) : AfxOutcomeLine(item.name, PrintableName(why.message));
    m_failed.push_back(item);
}

void CExtractReport::Failed(const CString& hostPath, const CString& why, OutcomeKind kind)
{
    COutcomeItem item;
    item.name = PrintableName(hostPath);
    item.detail = PrintableName(why);
    item.kind = kind;
    item.line = AfxOutcomeLine(item.name, item.detail);
    m_failed.push_back(item);
}

void CExtractReport::Failed(const CString& hostPath, const CFileException& error, const CString& vaultPath)
{
    Failed(hostPath, error.GetErrorMessage());
    if (vaultPath.IsEmpty() || error.m_strFileName != vaultPath)
        return;
    COutcomeItem& item = m_failed.back();
    item.name = PrintableName(vaultPath);
    item.detail =
        PrintableName(error.m_lOsError != 0 ? CString(std::strerror(error.m_lOsError)) : error.GetErrorReason());
    // Its end reached early: the vault is shorter than its catalogue says.
    item.kind = error.m_cause == CFileException::endOfFile ? OutcomeKind::damaged : OutcomeKind::failed;
}

void CExtractReport::Renamed(const CString& what, const CString& as)
{
    m_renamed.push_back(
        Line(AfxFormat(Brellik::Text("%s as %s"), what.GetString(), as.GetString()), OutcomeKind::done));
}

COutcome CExtractReport::Problems(const CString& folder) const
{
    COutcome outcome;
    if (!HasProblems())
        return outcome;
    outcome.kind = m_failed.empty() ? OutcomeKind::refused : OutcomeKind::outputFailed;
    outcome.subject = OutcomeSubject::destination;
    outcome.subjectName = folder;
    outcome.style = MB_OK | MB_ICONWARNING;
    const auto section = [&](const char* heading, const std::vector<COutcomeItem>& items) {
        if (!items.empty())
            outcome.sections.push_back({CString(heading), items});
    };
    section(Brellik::Text("These entries were left out because their names are not safe to write here:"), m_leftOut);
    section(Brellik::Text("These folders were left out:"), m_notFollowed);
    section(Brellik::Text("These files could not be extracted:"), m_failed);
    return outcome;
}

COutcome CExtractReport::Renamings(const CString& folder) const
{
    COutcome outcome;
    if (m_renamed.empty())
        return outcome;
    outcome.subject = OutcomeSubject::destination;
    outcome.subjectName = folder;
    outcome.style = MB_OK | MB_ICONINFORMATION;
    outcome.sections.push_back(
        {CString(Brellik::Text("These names are too long for the file system and were extracted under shorter names:")),
         m_renamed});
    return outcome;
}

void CExtractReport::Tell(const CString& folder) const
{
    if (HasProblems())
        AfxReportOutcome(Problems(folder));
    if (!m_renamed.empty())
        AfxReportOutcome(Renamings(folder));
}
