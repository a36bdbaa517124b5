// The vault's catalogue as text for people and as JSON for programs.
#pragma once

#include <BrellikDoc.h>

#include <string>

// One line per file record: index, size in bytes, folder path ("\" at the root), name, in
// aligned columns. Control characters in names are shown as \xNN.
std::string CatalogueText(const CBrellikDoc& doc);

// {"version": N, "folders": [...], "files": [...]} on one line per record.
std::string CatalogueJson(const CBrellikDoc& doc, unsigned version);

// A JSON string literal of bytes: valid UTF-8 passes, control characters are escaped and any
// byte that is not part of valid UTF-8 becomes U+FFFD.
std::string JsonString(const std::string& bytes);
