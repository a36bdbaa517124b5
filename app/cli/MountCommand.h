// The mount command's process: split off to serve the mount in the background (the program
// that was started returns once the mount is ready, with the server's status when it is not),
// and the serving itself, until an unmount or a signal ends it.
#pragma once

#include "TerminalUserInterface.h"

#include <string>

class CBrellikDoc;

// Splits off the process that serves the mount: only that one returns, true; the one that was
// started waits and ends with its status. False, told, when no process can be made.
bool SplitOffMountServer(CTerminalUserInterface& ui);

// Mounts the open vault of doc on folder and serves it until `fusermount3 -u`, SIGTERM, SIGINT
// or SIGHUP; in the background once ready. Returns the exit status.
int ServeMount(CBrellikDoc& doc, CTerminalUserInterface& ui, const std::string& folder, bool background);
