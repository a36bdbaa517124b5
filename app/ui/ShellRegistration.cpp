// Writes the association files from the built-in resources; each file is replaced whole.
#include "ShellRegistration.h"

#include "Resources.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QByteArray ReadResource(const QString& name)
{
    QFile f(QStringLiteral(":/brellik/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool WriteFile(const QString& path, const QByteArray& bytes, bool& changed)
{
    if (bytes.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // An unchanged file is left alone, so the caches need no refresh for it.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(bytes);
    if (!out.commit())
        return false;
    changed = true;
    return true;
}

// Quotes an argument of an Exec line as the desktop entry format asks.
QString ExecQuoted(const QString& arg)
{
    QString q = arg;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    q.replace(QLatin1Char('`'), QStringLiteral("\\`"));
    q.replace(QLatin1Char('$'), QStringLiteral("\\$"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void RunTool(const QString& tool, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(exe, args);
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished(1000);
}
}  // namespace

QString UserDataDirectory() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

bool IsSystemInstall(const QString& executablePath)
{
    // An installed program (the package, cmake --install) has its desktop entry in the prefix
    // it runs from; a build tree has none.
    const QDir bin = QFileInfo(executablePath).absoluteDir();
    return QFileInfo::exists(bin.absoluteFilePath(QStringLiteral("../share/applications/brellik.desktop")));
}

namespace {
// Earlier build trees wrote their files under the packaged names, where they shadowed an
// installed package and outlived its removal. Only a desktop entry that starts a binary by its
// quoted path is such a copy: the package's own says "Exec=Brellik %f".
bool RemoveOldBuildTreeFiles(const QString& base)
{
    const QString entry = base + QStringLiteral("/applications/brellik.desktop");
    QFile f(entry);
    if (!f.open(QIODevice::ReadOnly) || !f.readAll().contains("\nExec=\""))
        return false;
    f.close();
    QFile::remove(entry);
    QFile::remove(base + QStringLiteral("/mime/packages/brellik.xml"));
    QFile::remove(base + QStringLiteral("/icons/hicolor/scalable/apps/brellik.svg"));
    for (int size : {16, 32, 48, 256})
        QFile::remove(base + QStringLiteral("/icons/hicolor/%1x%1/apps/brellik.png").arg(size));
    return true;
}

// A package's entry in one of the system's data directories (XDG_DATA_DIRS).
bool PackageInstalled(const QString& userBase)
{
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (QDir::cleanPath(dir) != QDir::cleanPath(userBase) &&
            QFileInfo::exists(dir + QStringLiteral("/applications/brellik.desktop")))
            return true;
    return false;
}

// Removes this build tree's own files; true when there were any.
bool RemoveBuildTreeFiles(const QString& base)
{
    bool removed = QFile::remove(base + QStringLiteral("/applications/brellik-dev.desktop"));
    removed = QFile::remove(base + QStringLiteral("/mime/packages/brellik-dev.xml")) || removed;
    QFile::remove(base + QStringLiteral("/icons/hicolor/scalable/apps/brellik-dev.svg"));
    for (int size : {16, 32, 48, 256})
        QFile::remove(base + QStringLiteral("/icons/hicolor/%1x%1/apps/brellik-dev.png").arg(size));
    return removed;
}
}  // namespace

bool RegisterShellFileTypes(const QString& executablePath, bool refreshCaches)
{
    InitBrellikResources();
    // The installed files serve; per-user copies would shadow them and outlive a removal.
    if (IsSystemInstall(executablePath))
        return true;
    const QString base = UserDataDirectory();
    if (base.isEmpty())
        return false;
    const QString applications = base + QStringLiteral("/applications");
    const QString mime = base + QStringLiteral("/mime");
    const bool removedOld = RemoveOldBuildTreeFiles(base);
    // With the package installed its files serve, and .brl stays bound to it: an entry of the
    // build tree's, even under a name of its own, would take the file type over from the user's
    // data directory, which the desktop asks first.
    if (PackageInstalled(base)) {
        const bool removed = RemoveBuildTreeFiles(base) || removedOld;
        if (refreshCaches && removed) {
            RunTool(QStringLiteral("update-desktop-database"), {applications});
            RunTool(QStringLiteral("update-mime-database"), {mime});
        }
        return true;
    }
    // The build tree's files carry names of their own (brellik-dev), so that an installed
    // package's entry, file type and icon stay what the desktop starts and shows.
    QByteArray entry = ReadResource(QStringLiteral("brellik.desktop"));
    // This copy starts the program that wrote it, wherever it lives.
    entry.replace("Exec=Brellik %f", ("Exec=" + ExecQuoted(executablePath) + " %f").toUtf8());
    entry.replace("\nName=Brellik\n", "\nName=Brellik (build tree)\n");
    entry.replace("\nIcon=brellik\n", "\nIcon=brellik-dev\n");
    QByteArray types = ReadResource(QStringLiteral("brellik-mime.xml"));
    types.replace("<icon name=\"brellik\"/>", "<icon name=\"brellik-dev\"/>");
    bool entryChanged = removedOld;
    bool mimeChanged = removedOld;
    bool iconChanged = false;
    bool ok = WriteFile(applications + QStringLiteral("/brellik-dev.desktop"), entry, entryChanged);
    ok = WriteFile(mime + QStringLiteral("/packages/brellik-dev.xml"), types, mimeChanged) && ok;
    ok = WriteFile(base + QStringLiteral("/icons/hicolor/scalable/apps/brellik-dev.svg"),
                   ReadResource(QStringLiteral("brellik.svg")), iconChanged) &&
         ok;
    // Renditions for desktops that draw no SVG icons.
    for (int size : {16, 32, 48, 256}) {
        const QString dir = QStringLiteral("/icons/hicolor/%1x%1/apps/brellik-dev.png").arg(size);
        ok = WriteFile(base + dir, ReadResource(QStringLiteral("icons/brellik-%1.png").arg(size)), iconChanged) && ok;
    }
    // The caches are rebuilt only when a file changed: the tools take a while to run.
    if (refreshCaches && entryChanged)
        RunTool(QStringLiteral("update-desktop-database"), {applications});
    if (refreshCaches && mimeChanged)
        RunTool(QStringLiteral("update-mime-database"), {mime});
    return ok;
}
