// The window's mount of its vault as a folder: one at a time, under MountFolders::Root(), ended
// by the window when the vault it shows goes, and noticed when it ends from outside.
#pragma once

#include <framework/String.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CBrellikDoc;
class CVaultMount;

class CFolderMount : public QObject {
    Q_OBJECT
public:
    explicit CFolderMount(QObject* parent = nullptr);
    ~CFolderMount() override;

    // Whether this system can mount: fusermount3 is on PATH.
    static bool Offered();

    // Mounts the document's vault (open and saved) on a new folder from the document's own
    // snapshot and key, asking nothing. False, said through the seam, when it cannot. The
    // mounting itself runs through run (the window's worker), the rest on the calling thread.
    using Runner = std::function<void(const std::function<void()>&)>;
    bool Mount(
        CBrellikDoc& doc, const Runner& run = [](const std::function<void()>& work) { work(); });
    // Unmounts and removes the folder; nothing when not mounted.
    void Unmount();
    bool IsMounted() const { return m_pMount != nullptr; }
    const QString& Folder() const { return m_folder; }
    // The vault file mounted, as the document named it.
    const CString& VaultPath() const { return m_strVault; }

signals:
    // The mount ended without the window asking (fusermount3 -u from a shell, say).
    void EndedOutside();

private:
    void OnEnded(unsigned generation);

    std::unique_ptr<CVaultMount> m_pMount;
    QString m_folder;
    CString m_strVault;
    unsigned m_nGeneration = 0;
};
