// Random access to the stored content of one vault file, for readers that ask for any part of
// any record in any order and from many threads at once (the mount). It is taken from an open
// document and then stands on its own: its own descriptor on the snapshot, its own copy of the
// key and of where each block lies, so the document may change, save or close meanwhile.
#pragma once

#include <framework/Types.h>

#include <cstddef>

class IVaultContent {
public:
    virtual ~IVaultContent() = default;

    // Plaintext bytes of one piece: content is decrypted in whole pieces (a record's last piece
    // is shorter). Pieces are what a reader caches.
    virtual std::size_t PieceBytes() const = 0;
    // Whether record index has content in the file (a record added since the last save has none).
    virtual bool HasContent(int index) const = 0;
    // Decrypts pieces first .. first + count - 1 of record index into out, which has room for
    // their plaintext (count * PieceBytes() bytes, less where the record ends sooner); the
    // pieces must lie within the record. Only verified bytes are
    // written: false, out holding nothing to use, when they cannot be read or are damaged.
    // Safe to call from several threads at once.
    [[nodiscard]] virtual bool ReadPieces(int index, ULONGLONG first, std::size_t count, BYTE* out) const = 0;
};
