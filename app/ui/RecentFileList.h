// The recent-file list of vaults, kept in the program's own settings.
#pragma once

#include "AppSettings.h"

#include <QObject>
#include <QStringList>

class CRecentFileList : public QObject {
    Q_OBJECT
public:
    explicit CRecentFileList(int size = 4, QObject* parent = nullptr);

    // Reads the list the last run left.
    void ReadList();
    // Puts a path first; an entry already there moves up, the oldest beyond the size drops.
    void Add(const QString& path);
    void Remove(int index);
    // The absolute path without links or "." and ".." that an entry is kept under.
    static QString CanonicalPath(const QString& path);

    const QStringList& Paths() const { return m_paths; }
    int GetSize() const { return m_nSize; }

signals:
    void Changed();

private:
    void WriteList() const;

    int m_nSize;
    QStringList m_paths;
};
