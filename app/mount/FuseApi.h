// The libfuse version this mount is written against: the low-level API of FUSE 3.
#pragma once

#define FUSE_USE_VERSION 35
#include <fuse_lowlevel.h>
