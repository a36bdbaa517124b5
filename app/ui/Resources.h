// The program's built-in resources and its icons.
#pragma once

#include <QIcon>

void InitBrellikResources();

// One of our icons by name ("brellik", "extract", ...): the SVG where Qt can draw it, and the
// PNG renditions beside it, which every system can show.
QIcon BrellikIcon(const QString& name);
