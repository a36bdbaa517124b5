// The standard digest of a whole file, for the window's hash tool and the CLI's hash command.
#pragma once

#include <brellik/BrellikDigest.h>
#include <framework/File.h>
#include <framework/String.h>
#include <framework/Types.h>

#include <functional>
#include <vector>

// Files are read in pieces of this many bytes, a multiple of both block sizes; each piece is a
// progress and cancel point.
inline constexpr UINT kHashFilePiece = 10240;

// Reads the open file from where it stands to its end and returns its digest. progress, when
// given, hears each new whole percentage of the file's length (0 throughout for an empty file or
// a pipe). File errors leave as CFileException, a cancel (framework/Cancel.h) as CUserException,
// also one that comes while a read waits on a pipe or a terminal.
std::vector<BYTE> HashFile(CFile& file, CBrellikDigest::Algorithm algorithm,
                           const std::function<void(int)>& progress = {});
// Opens path for reading and hashes it as above; an open that fails is a CFileException.
std::vector<BYTE> HashFile(const CString& path, CBrellikDigest::Algorithm algorithm,
                           const std::function<void(int)>& progress = {});
