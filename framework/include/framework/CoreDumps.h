// Keeping the program's memory, which holds keys and passwords, out of core dumps.
#pragma once

#include "framework/Export.h"

// Sets the core file size limit to 0 and marks the process not dumpable, so a crash writes no
// image of its memory (not even to a crash collector), and another process of the same user
// cannot attach to read it. Called first thing in main; the files the process reads of itself
// under /proc stay readable to it.
FRAMEWORK_API void AfxKeepOutOfCoreDumps();
