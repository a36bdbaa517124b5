// Encrypting a whole file into a stream in large pieces, with the file system's writing
// overlapped with the serial cipher chain.
#pragma once

#include <brellik/BrellikFile.h>
#include <framework/File.h>

#include <functional>

// Reads source to its end (or until more than limit bytes came), encrypting whole blocks into
// stream as one chain. A torn tail (the last length mod 16 bytes) goes to writeTail, which
// pads it. progress is told the bytes done after each piece. Returns the bytes read. The
// expected size only sizes the first buffer, so small files cost little.
ULONGLONG EncryptPieces(CFile& source, CBrellikFile& stream, ULONGLONG expectedSize, ULONGLONG limit,
                        const std::function<void(ULONGLONG)>& progress,
                        const std::function<void(const BYTE*, UINT)>& writeTail);
