// Mount folders are found with readdir and never stat'ed: a mount whose process died answers
// every stat with an error, and it is exactly those that must be found.
#include "MountFolders.h"

#include <PrivateCopies.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* kOwners = ".owners";

QString OwnerRecord(const QString& folder)
{
    const QFileInfo info(folder);
    return info.path() + QLatin1Char('/') + QLatin1String(kOwners) + QLatin1Char('/') + info.fileName();
}

// A folder of this user's own, made when missing; never a link someone placed there.
bool OwnFolder(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(bytes.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        errno = EPERM;
        return false;
    }
    return true;
}

// The kernel writes space, tab, newline and backslash in a mount point as octal escapes.
QString DecodeMountPoint(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return QFile::decodeName(out);
}

pid_t RecordedOwner(const QString& folder)
{
    QFile record(OwnerRecord(folder));
    if (!record.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<pid_t>(record.readAll().trimmed().toLong());
}

// This process serves none yet when it looks: a record naming it is a dead run's, its number reused.
bool ProcessRuns(pid_t pid) { return pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM); }

bool RunFusermount(const QString& fusermount, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(fusermount, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
}  // namespace

namespace MountFolders {
QString FindFusermount() { return QStandardPaths::findExecutable(QStringLiteral("fusermount3")); }

QString Root()
{
    return QFile::decodeName(CPrivateCopies::BaseFolder().str().c_str()) + QStringLiteral("/brellik-mounts");
}

QString FolderName(const QString& vaultPath)
{
    QString name = QFileInfo(vaultPath).completeBaseName();
    // A leading dot would hide the folder from the file manager it is opened in.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("vault") : name;
}

QString MakeFolder(const QString& vaultPath)
{
    const QString root = Root();
    if (!OwnFolder(root) || !OwnFolder(root + QLatin1Char('/') + QLatin1String(kOwners)))
        return QString();
    const QString name = FolderName(vaultPath);
    for (int n = 1; n < 10000; ++n) {
        QString folder = root + QLatin1Char('/') + (n == 1 ? name : name + QLatin1Char('-') + QString::number(n));
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return QString();
        }
        if (!RecordOwner(folder, ::getpid())) {
            const int error = errno;
            RemoveFolder(folder);
            errno = error;
            return QString();
        }
        return folder;
    }
    errno = EEXIST;
    return QString();
}

bool RecordOwner(const QString& folder, pid_t pid)
{
    QFile record(OwnerRecord(folder));
    if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = QByteArray::number(pid) + '\n';
    return record.write(text) == text.size() && record.flush();
}

void RemoveFolder(const QString& folder)
{
    // rmdir removes only what is empty: a folder that is still mounted, or that someone filled,
    // stays.
    if (::rmdir(QFile::encodeName(folder).constData()) == 0 || errno == ENOENT)
        (void)QFile::remove(OwnerRecord(folder));
}

QStringList MountsUnder(const QString& folder)
{
    QStringList mounts;
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return mounts;
    const QString prefix = folder + QLatin1Char('/');
    // Each line: id, parent id, major:minor, root, mount point, ...
    for (const QByteArray& line : info.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QString point = DecodeMountPoint(fields[4]);
        if (point.startsWith(prefix) && !point.mid(prefix.size()).contains(QLatin1Char('/')))
            mounts.push_back(point);
    }
    return mounts;
}

bool Unmount(const QString& fusermount, const QString& folder)
{
    const auto mounted = [&] { return MountsUnder(QFileInfo(folder).path()).contains(folder); };
    if (!mounted())
        return true;
    if (!RunFusermount(fusermount, {QStringLiteral("-u"), QStringLiteral("-q"), folder}) && mounted())
        (void)RunFusermount(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("-q"), folder});
    return !mounted();
}

void RemoveStale(const QString& fusermount)
{
    const QString root = Root();
    DIR* dir = ::opendir(QFile::encodeName(root).constData());
    if (dir == nullptr)
        return;
    QStringList folders;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..") && name != QLatin1String(kOwners))
            folders.push_back(root + QLatin1Char('/') + name);
    }
    ::closedir(dir);
    const QStringList mounts = MountsUnder(root);
    for (const QString& folder : folders) {
        if (ProcessRuns(RecordedOwner(folder)))
            continue;
        if (mounts.contains(folder) && (fusermount.isEmpty() || !Unmount(fusermount, folder)))
            continue;
        RemoveFolder(folder);
    }
}
}  // namespace MountFolders
