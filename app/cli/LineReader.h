// Reading one line from a descriptor: in blocks, but never past the line where another reader
// of the same input could want what follows.
#pragma once

#include <SecretMemory.h>

#include <cstddef>
#include <string>

enum class LineRead {
    line,       // a line, its LF kept, or what came before the end of the input
    nothing,    // the input ended before its first byte
    tooLong,    // most bytes came without a LF
    failed,     // a read error, in errno
    cancelled,  // a signal asked the program to stop
};

// Reads up to and including the first LF, looking at no more than most bytes. A regular file
// is put back to just after the line, and a pipe is looked into before it is read, so what
// follows the line stays for the next reader; a terminal gives one line per read anyway.
// Password lines are read into a CSecretText, other answers into a std::string.
template <class Text> LineRead ReadLineFrom(int fd, Text& line, std::size_t most);
