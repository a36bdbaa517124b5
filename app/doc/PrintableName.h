// Names from a vault or the command line shown to a person: control characters (ESC, line
// breaks, C1 controls) become \xNN, so a name can neither start a line of its own nor steer a
// terminal.
#pragma once

#include <framework/String.h>

#include <string>

std::string PrintableText(const std::string& bytes);
inline CString PrintableName(const CString& name) { return CString(PrintableText(name.str())); }
