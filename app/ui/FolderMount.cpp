#include "FolderMount.h"

#include "MountFolders.h"
#include "QtText.h"
#include "UiText.h"

#include <BrellikDoc.h>
#include <VaultMount.h>
#include <framework/UserInterface.h>

#include <QMetaObject>

#include <cstring>

CFolderMount::CFolderMount(QObject* parent) : QObject(parent) {}

CFolderMount::~CFolderMount() { Unmount(); }

bool CFolderMount::Offered() { return !MountFolders::FindFusermount().isEmpty(); }

bool CFolderMount::Mount(CBrellikDoc& doc, const Runner& run)
{
    Unmount();
    const CString vault = doc.GetPathName();
    std::unique_ptr<CVaultMount> mount;
    run([&] { mount = std::make_unique<CVaultMount>(doc); });
    if (!mount)
        return false;  // the worker was busy or the taking failed, and said so
    if (!mount->Valid()) {
        AfxMessageBox(Utf8Bytes(tr("The vault could not be mounted: %1").arg(Utf8Text(mount->Error()))),
                      MB_OK | MB_ICONWARNING);
        return false;
    }
    const QString folder = MountFolders::MakeFolder(PathText(vault));
    if (folder.isEmpty()) {
        const CString why = std::strerror(errno);
        AfxMessageBox(
            Utf8Bytes(
                tr("The folder for the mount could not be made under %1: %2").arg(MountFolders::Root(), Utf8Text(why))),
            MB_OK | MB_ICONWARNING);
        return false;
    }
    // The mount ends on its own thread; the window hears of it on the UI thread, and only of
    // the mount it still holds.
    const unsigned generation = ++m_nGeneration;
    mount->SetOnEnded([this, generation] {
        QMetaObject::invokeMethod(
            this, [this, generation] { OnEnded(generation); }, Qt::QueuedConnection);
    });
    bool started = false;
    run([&] { started = mount->Start(HostPath(folder)); });
    if (!started) {
        const CString why = mount->Error();
        MountFolders::RemoveFolder(folder);
        AfxMessageBox(Utf8Bytes(tr("The vault could not be mounted: %1").arg(Utf8Text(why))), MB_OK | MB_ICONWARNING);
        return false;
    }
    m_pMount = std::move(mount);
    m_folder = folder;
    m_strVault = vault;
    return true;
}

void CFolderMount::Unmount()
{
    if (!m_pMount)
        return;
    ++m_nGeneration;
    m_pMount->Stop();
    m_pMount.reset();
    MountFolders::RemoveFolder(m_folder);
    m_folder.clear();
    m_strVault.Empty();
}

void CFolderMount::OnEnded(unsigned generation)
{
    if (generation != m_nGeneration || !m_pMount)
        return;
    Unmount();
    emit EndedOutside();
}
