// The one reader of passwords on the command line: the terminal prompt, --password-file,
// --password-stdin and --new-password-file all take their line here, under the rules every
// password meets.
#pragma once

#include <SecretMemory.h>

#include <string>

enum class PasswordInput {
    read,       // password holds the line without its line end
    nothing,    // the input ended before its first byte
    failed,     // a read error; problem says which
    cancelled,  // a signal asked the program to stop
    refused,    // the line breaks a rule (a NUL, too long); problem says which
};

// Reads the first line of fd as a password, taking nothing of the input past that line and
// reading no more than one byte past the longest line taken. On anything but read, password
// is empty and every byte that held part of it has been overwritten. The line is read into
// guarded memory that no core dump holds.
PasswordInput ReadPasswordLine(int fd, CSecretText& password, std::string& problem);
