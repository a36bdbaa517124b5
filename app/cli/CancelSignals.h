// SIGINT, SIGTERM and SIGHUP during a command: the first asks the command to stop at its next
// progress point (so the safe save rolls back), a second of the same kind ends the program. Once
// the command's change is in place a first signal changes nothing, and a second one still ends
// the program, saying that the change was saved.
#pragma once

#include <string>

// Installs the handlers for the rest of the program; command names it in what they print.
void InstallCancelSignals(const std::string& command);
// The signal that cancelled the command; 0 when none did, also when the change it asked to stop
// was saved all the same (it came too late to stop the rename).
int CancelSignal();
// The exit status shells expect of a program ended by that signal: 128 + its number.
inline int ExitStatusForSignal(int sig) { return 128 + sig; }
