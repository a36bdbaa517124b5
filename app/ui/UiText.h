// The window's texts in the person's language. Code that is no QObject, and the string table's
// marked texts, translate under the context "Brellik"; a text without a translation, such as a
// message of the document, stays as it is.
#pragma once

#include <framework/String.h>

#include <QCoreApplication>
#include <QString>

struct Brellik {
    Q_DECLARE_TR_FUNCTIONS(Brellik)
};

inline QString UiText(const char* source) { return Brellik::tr(source); }
inline QString UiText(const CString& source) { return UiText(source.GetString()); }
