// The desktop's association of .brl vaults with this program: a build tree writes per-user copies
// that start the running binary; an installed program leaves it to the installed files.
#pragma once

#include <QString>

// Writes the desktop entry, the MIME package and the icon under the user's XDG data directory,
// named brellik-dev so that they never stand in for an installed package's (none at all while a
// package's entry is in the system's data directories), and refreshes the desktop's caches where
// their tools exist. Returns false when something could not be written; the caller carries on either way.
bool RegisterShellFileTypes(const QString& executablePath, bool refreshCaches = true);
// Whether the program runs from an installed prefix that carries its desktop entry.
bool IsSystemInstall(const QString& executablePath);

// Where the files go: XDG_DATA_HOME, or ~/.local/share.
QString UserDataDirectory();
