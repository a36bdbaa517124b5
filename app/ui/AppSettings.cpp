// The old file is removed once its keys are in the new one: a copy left behind would only go
// stale, and the new file's presence is what keeps the take-over from running twice.
#include "AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

bool MigrateOldSettings()
{
    QSettings current(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
    if (QFileInfo::exists(current.fileName()))
        return false;
    QSettings old(QString::fromLatin1(kOldSettingsOrganization), QString::fromLatin1(kSettingsApplication));
    const QString oldFile = old.fileName();
    if (!QFileInfo::exists(oldFile) || old.status() != QSettings::NoError)
        return false;
    for (const QString& key : old.allKeys())
        current.setValue(key, old.value(key));
    current.sync();
    if (current.status() != QSettings::NoError)
        return false;  // the old file stays, to be taken over by a later start
    QFile::remove(oldFile);
    QDir().rmdir(QFileInfo(oldFile).absolutePath());  // only when empty
    return true;
}
