// The text of an outcome, as a window shows it.
#include "framework/Outcome.h"

#include "framework/UserInterface.h"

CString COutcome::Text() const
{
    if (!message.IsEmpty())
        return message;
    CString text;
    for (const COutcomeSection& section : sections) {
        if (section.items.empty())
            continue;
        if (!text.IsEmpty())
            text += "\n\n";
        text += section.heading;
        for (const COutcomeItem& item : section.items)
            text += "\n" + item.line;
    }
    return text;
}

CString AfxOutcomeLine(const CString& name, const CString& detail)
{
    return AfxFormat(Brellik::Text("%s: %s"), name.GetString(), detail.GetString());
}

COutcome AfxOutcome(OutcomeKind kind, OutcomeSubject subject, const CString& subjectName, const CString& message,
                    const CString& detail)
{
    COutcome outcome;
    outcome.kind = kind;
    outcome.subject = subject;
    outcome.subjectName = subjectName;
    outcome.message = message;
    outcome.detail = detail;
    outcome.style = kind == OutcomeKind::done || kind == OutcomeKind::cancelled ? MB_ICONINFORMATION : MB_ICONERROR;
    return outcome;
}
