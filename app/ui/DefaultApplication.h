// Whether the desktop has an application for a file. Launching one tells only that something
// started (the URL handler succeeds even when nothing takes the file), so the association is
// asked first.
#pragma once

#include <QString>

// True when xdg-mime names a default application for the file's type or one of the types it
// belongs to (text/x-csrc is also text/plain), or when there is no xdg-mime to ask. Blocks for at
// most a few seconds: call it off the UI thread.
bool HasDefaultApplication(const QString& path);
