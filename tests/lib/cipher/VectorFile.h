// Reads the known-answer files: blocks of "Name = value" lines, blank-line separated, # comments.
#pragma once

#include <framework/Types.h>

#include <map>
#include <string>
#include <vector>

namespace brellik::test {

struct Vector {
    std::map<std::string, std::string> fields;
    int line = 0;  // where the block starts, for messages

    const std::string& Text(const std::string& name) const;
    std::vector<BYTE> Bytes(const std::string& name) const;  // a hexadecimal field
    int Number(const std::string& name) const;
};

// All blocks of a file under the test data folder; a missing or malformed file fails the test
// that asked for it and returns what could be read.
std::vector<Vector> ReadVectorFile(const std::string& relativePath);

}  // namespace brellik::test
