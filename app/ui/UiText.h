// The window's texts in the person's language. Code that is no QObject, the string table's marked
// texts and the document's messages translate under the context "Brellik"; a text without a
// translation stays as it is.
#pragma once

#include <framework/String.h>

#include <QCoreApplication>
#include <QString>

namespace Brellik {
inline QString tr(const char* source, const char* disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("Brellik", source, disambiguation, n);
}
}  // namespace Brellik

inline QString UiText(const char* source) { return Brellik::tr(source); }
// A text the document formatted is shown from its pattern, translated, with the same arguments.
QString UiText(const CString& source);
// A text that may be data, as a report's line naming a file: shown from its source when the
// program formatted or marked it (AfxProgramText), else as it is.
QString UiShown(const CString& text);
