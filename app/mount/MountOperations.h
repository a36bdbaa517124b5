// The FUSE low-level operations of a mount: inode n + 1 is the tree's node n, so the root is
// FUSE's root inode. Everything that would change the tree answers EROFS.
#pragma once

#include "FuseApi.h"

const fuse_lowlevel_ops& MountOperations();
