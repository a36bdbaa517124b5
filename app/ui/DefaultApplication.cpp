// Asks xdg-mime, which reads the same associations (mimeapps.list, the desktop entries' MimeType
// lines) that xdg-open then follows.
#include "DefaultApplication.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {
constexpr int kQueryMs = 5000;

// The desktop entry xdg-mime names for a type; empty for none or when it did not answer.
QString DefaultFor(const QString& tool, const QString& type)
{
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(kQueryMs)) {
        query.kill();
        query.waitForFinished(1000);
        return QString();
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return QString();
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}
}  // namespace

bool HasDefaultApplication(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return true;  // nothing to ask: the launch itself says what it can
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList types{type.name()};
    types += type.allAncestors();
    for (const QString& name : types)
        if (!DefaultFor(tool, name).isEmpty())
            return true;
    return false;
}
