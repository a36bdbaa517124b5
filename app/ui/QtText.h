// The window's only conversions between the program's 8-bit strings and Qt's: text inside the
// program is UTF-8; a host path is the file system's bytes, named the way Qt names files.
#pragma once

#include <framework/String.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// Messages, titles, entry names and everything else the program says or stores as text.
inline QString Utf8Text(const QByteArray& text) { return QString::fromUtf8(text); }
inline QString Utf8Text(const CString& text) { return Utf8Text(QByteArray(text.GetString(), text.GetLength())); }
inline CString Utf8Bytes(const QString& text) { return CString(text.toUtf8().toStdString()); }

// A path of the host's file system, to show or hand to Qt, and back to the bytes that name it.
inline QString PathText(const CString& path)
{
    return QFile::decodeName(QByteArray(path.GetString(), path.GetLength()));
}
inline CString HostPath(const QString& path) { return CString(QFile::encodeName(path).toStdString()); }
