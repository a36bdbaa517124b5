// Stores the list under "RecentFiles" as File1 (newest) to FileN.
#include "RecentFileList.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kSection = QStringLiteral("RecentFiles");
// Earlier releases' group, which the settings file writes as "Recent%20File%20List".
const QString kOldSection = QStringLiteral("Recent File List");

QString EntryKey(int i) { return kSection + QStringLiteral("/File%1").arg(i + 1); }

QSettings Settings()
{
    return QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
}

// Moves the old group's entries to the current group once; a current list already there is the
// newer one and stays. The old group goes either way, so it cannot come back later.
void TakeOverOldSection(QSettings& settings)
{
    if (!settings.childGroups().contains(kOldSection))
        return;
    if (!settings.childGroups().contains(kSection)) {
        settings.beginGroup(kOldSection);
        const QStringList keys = settings.childKeys();
        QList<QPair<QString, QVariant>> entries;
        for (const QString& key : keys)
            entries.push_back({key, settings.value(key)});
        settings.endGroup();
        for (const auto& [key, value] : entries)
            settings.setValue(kSection + QLatin1Char('/') + key, value);
    }
    settings.remove(kOldSection);
}
}  // namespace

CRecentFileList::CRecentFileList(int size, QObject* parent) : QObject(parent), m_nSize(size) {}

void CRecentFileList::ReadList()
{
    QSettings settings = Settings();
    TakeOverOldSection(settings);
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
    QSettings settings = Settings();
    TakeOverOldSection(settings);
    for (int i = 0; i < m_nSize; ++i) {
        if (i < m_paths.size())
            settings.setValue(EntryKey(i), m_paths[i]);
        else
            settings.remove(EntryKey(i));
    }
}
