// What an operation came to, as data: its kind, what it concerns, and the items of its report.
// A window shows the text; a terminal maps the kind to its exit status and prints the subject's
// name. Nothing decides anything by reading the text.
#pragma once

#include "framework/Export.h"
#include "framework/String.h"
#include "framework/Types.h"

#include <vector>

enum class OutcomeKind : unsigned char {
    done,          // nothing went wrong (a report of what was done differently may still come)
    refused,       // not done, by rule: an unsafe name, something in the way, a kept file
    damaged,       // the vault is damaged
    notOpened,     // the vault does not open: not one, the wrong password, a newer version
    outputFailed,  // a file could not be written where it was to go
    failed,        // anything else that failed: an input that could not be read, ...
    cancelled,     // the person cancelled the work
};

enum class OutcomeSubject : unsigned char { none, vault, entry, destination };

// One item of a report. A terminal prints it as "name: detail" when it names its own file, and
// otherwise as the section's heading and the line.
struct COutcomeItem {
    CString line;    // as the window shows it
    CString name;    // the file the item is about, when it names one
    CString detail;  // what is said of it
    OutcomeKind kind = OutcomeKind::failed;
};

struct COutcomeSection {
    CString heading;  // ends with ':'
    std::vector<COutcomeItem> items;
};

struct FRAMEWORK_API COutcome {
    OutcomeKind kind = OutcomeKind::done;
    OutcomeSubject subject = OutcomeSubject::none;
    CString subjectName;  // the vault's path, the entry's stored path, the destination
    CString message;      // the whole text a window shows
    CString detail;       // the text after the subject's name on a terminal; empty: the message
    UINT style = 0;       // the message box's icon
    std::vector<COutcomeSection> sections;

    bool Failed() const { return kind != OutcomeKind::done; }
    // The message, or the sections one after the other, each heading with its lines.
    CString Text() const;
    const CString& Detail() const { return detail.IsEmpty() ? message : detail; }
    // The same shown in a message box of this style.
    COutcome Styled(UINT boxStyle) const
    {
        COutcome copy = *this;
        copy.style = boxStyle;
        return copy;
    }
};

// A report item's line for a file and what is said of it ("name: problem"), as one pattern, so that
// a window shows it in the person's language.
FRAMEWORK_API CString AfxOutcomeLine(const CString& name, const CString& detail);

// An outcome of kind, about subjectName, shown as message (and told as detail on a terminal).
FRAMEWORK_API COutcome AfxOutcome(OutcomeKind kind, OutcomeSubject subject, const CString& subjectName,
                                  const CString& message, const CString& detail = CString());
