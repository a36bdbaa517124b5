// SIGINT, SIGTERM and SIGHUP during a command: the first asks the command to stop at its next
// progress point (so the safe save rolls back), a second of the same kind ends the program.
#pragma once

// Installs the handlers for the rest of the program.
void InstallCancelSignals();
// The signal that cancelled the command, 0 when none did.
int CancelSignal();
// The exit status shells expect of a program ended by that signal: 128 + its number.
inline int ExitStatusForSignal(int sig) { return 128 + sig; }
