// Names from a vault or the command line shown to a person: C0 controls and DEL (ESC, line
// breaks) become \xNN and C1 controls \uNNNN, so a name can neither start a line of its own nor
// steer a terminal.
#pragma once

#include <framework/String.h>

#include <string>

std::string PrintableText(const std::string& bytes);
inline CString PrintableName(const CString& name) { return CString(PrintableText(name.str())); }
