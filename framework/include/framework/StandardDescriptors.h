// The three standard descriptors, made safe before a program opens anything.
#pragma once

#include "framework/Export.h"

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. A program started with one
// of them closed would otherwise hand that number to the next file it opens, a vault perhaps,
// and its messages would be written into it. False when one could not be filled.
FRAMEWORK_API bool AfxOpenStandardDescriptors();
