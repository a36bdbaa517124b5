// Where the window mounts vaults as folders, and what it finds there after a crash: one folder
// per mount under $XDG_RUNTIME_DIR/brellik-mounts, and beside them a record of the process that
// serves each.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace MountFolders {
// fusermount3 as PATH finds it, or empty: without it the window offers no mount.
QString FindFusermount();
// $XDG_RUNTIME_DIR/brellik-mounts (the temporary folder when there is no runtime folder).
QString Root();
// A new empty folder for the vault at vaultPath, named after its file and made unique, recorded
// as served by this process; empty when it cannot be made (errno says why).
QString MakeFolder(const QString& vaultPath);
// The folder's name without what makes it unique: "photos" for "photos.brl".
QString FolderName(const QString& vaultPath);
// Records which process serves the mount on folder.
bool RecordOwner(const QString& folder, pid_t pid);
// Removes an unmounted folder and its record.
void RemoveFolder(const QString& folder);
// The mount points directly under folder, as the kernel lists them.
QStringList MountsUnder(const QString& folder);
// Unmounts with fusermount3, lazily when the mount is busy; true when it is gone.
bool Unmount(const QString& fusermount, const QString& folder);
// Unmounts what a run that ended without unmounting left under Root() and removes the empty
// folders; mounts whose process still runs are left alone.
void RemoveStale(const QString& fusermount);
}  // namespace MountFolders
