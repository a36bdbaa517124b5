// The vault's catalogue as text for people and as JSON for programs, written as it is made: the
// memory it takes does not grow with the listing.
#pragma once

#include <BrellikDoc.h>

#include <cstdio>

// One line per file record: index, size in bytes, folder path ("/" at the root), name, in
// aligned columns; names shown as PrintableName shows them. Stops early when a write fails or
// the command is cancelled; the caller sees the former in ferror(out).
void WriteCatalogueText(const CBrellikDoc& doc, std::FILE* out);

// {"version": N, "format": ..., "folders": [...], "files": [...]} on one line per record. Paths
// are given with '/' as the text listing shows them; a folder's stored path is kept as well.
void WriteCatalogueJson(const CBrellikDoc& doc, unsigned version, std::FILE* out);
