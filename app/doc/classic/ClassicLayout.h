// Fixed values of the classic vault file format.
#pragma once

#include <framework/String.h>
#include <framework/Types.h>

inline constexpr DWORD VAULT_SIGNATURE = 0x20000709;
inline constexpr DWORD VAULT_VERSION = 3;
inline constexpr UINT kVaultHeaderSize = 64;
inline constexpr UINT kVaultTrailerSize = 64;
// The smallest record area: the header and two empty counts, padded to a whole block.
inline constexpr ULONGLONG kVaultSmallestRecordArea = 80;

inline constexpr const char* kInvalidSignatureMessage = Brellik::Text("Invalid File Signature");
inline constexpr const char* kNewerVersionMessage = Brellik::Text("File is saved with Newer version.");
