// Inside the framework: what a replacement file takes over from the file it replaces.
#pragma once

#include "framework/String.h"

// Gives the open file `to` the owner, group, extended attributes (the access ACL is one of them,
// system.posix_acl_access) and mode of the open file `from`, and drops attributes `from` does
// not have. Returns 0, or the errno of the first thing that could not be kept, which `part`
// names.
int KeepFileAttributes(int from, int to, CString& part);
