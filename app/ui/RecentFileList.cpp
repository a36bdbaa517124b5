// Stores the list under "Recent File List" as File1 (newest) to FileN.
#include "RecentFileList.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kSection = QStringLiteral("Recent File List");

QString EntryKey(int i) { return kSection + QStringLiteral("/File%1").arg(i + 1); }
}  // namespace

CRecentFileList::CRecentFileList(int size, QObject* parent) : QObject(parent), m_nSize(size) {}

void CRecentFileList::ReadList()
{
    QSettings settings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
    m_paths.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const QString path = CanonicalPath(settings.value(EntryKey(i)).toString());
        if (!path.isEmpty() && !m_paths.contains(path))
            m_paths.push_back(path);
    }
    emit Changed();
}

QString CRecentFileList::CanonicalPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();  // empty when the file is not there
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

void CRecentFileList::Add(const QString& typed)
{
    if (typed.isEmpty())
        return;
    // One entry per file, however it was named: relative, through a link or with "..".
    const QString path = CanonicalPath(typed);
    m_paths.removeAll(path);
    m_paths.push_front(path);
    while (m_paths.size() > m_nSize)
        m_paths.pop_back();
    WriteList();
    emit Changed();
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_paths.size())
        return;
    m_paths.removeAt(index);
    WriteList();
    emit Changed();
}

void CRecentFileList::WriteList() const
{
    QSettings settings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
    for (int i = 0; i < m_nSize; ++i) {
        if (i < m_paths.size())
            settings.setValue(EntryKey(i), m_paths[i]);
        else
            settings.remove(EntryKey(i));
    }
}
