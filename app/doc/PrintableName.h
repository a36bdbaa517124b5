// Names and texts shown to a person: on the terminal, in the CLI's JSON, in messages and reports.
// One rule decides what may be shown as it is. Escaped are the C0 controls and DEL (ESC, line
// breaks), the C1 controls U+0080 to U+009F (CSI among them), the bidirectional embeddings,
// overrides and isolates U+202A to U+202E and U+2066 to U+2069, and any byte that is not part of
// valid UTF-8; so a name can neither start a line of its own, steer a terminal, nor turn the
// text after it around.
#pragma once

#include <framework/String.h>

#include <string>

// Text: C0 controls, DEL and stray bytes as \xNN, the other controls as \uNNNN.
std::string PrintableText(const std::string& bytes);
// A name: as text, and the empty name as \0, so that it still shows (a report's line for it
// would otherwise be empty and end the section it stands in).
CString PrintableName(const CString& name);
// A JSON string literal: quotes, backslashes and C0 controls escaped as JSON writes them (\n,
// \t, \u0001), DEL and the other controls as \u007f, \u009b, \u202e, and stray bytes as U+FFFD,
// which is always written \ufffd. The value read back is the name itself wherever the name is
// valid UTF-8.
std::string JsonString(const std::string& bytes);
