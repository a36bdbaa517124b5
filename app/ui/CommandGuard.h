// The command boundary: no exception of a command handler ever reaches Qt's event loop.
#pragma once

#include <functional>

// Runs one command; a framework exception is shown in the standard error box (a user exception
// silently ends the command), anything else in an error message.
void RunCommand(const std::function<void()>& command);
