// The commands of brellik-cli, each driving the vault document through the seam.
#pragma once

#include "CommandLine.h"
#include "TerminalUserInterface.h"

// Runs the invocation's command; returns the exit status.
int RunCommand(const Invocation& invocation, CTerminalUserInterface& ui);
