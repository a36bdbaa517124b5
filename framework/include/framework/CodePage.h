// Text conversions between the program's UTF-8 and the forms vault files hold: a Windows code
// page (named as iconv names it: CP1252, CP1251, CP932, ...) and UTF-16LE. The one place where
// characters change form; the code page conversions run on the C library's iconv.
#pragma once

#include "framework/Export.h"

#include <optional>
#include <string>
#include <string_view>

// What the Windows program used for Western European systems, and so for most vaults.
inline constexpr const char* kDefaultCodePage = "CP1252";

FRAMEWORK_API bool AfxIsAscii(std::string_view text);
FRAMEWORK_API bool AfxIsValidUtf8(std::string_view text);

// The length of the valid UTF-8 sequence at text[i] and its code point, or 0 when none starts
// there (overlong forms, surrogates and values past U+10FFFF are not valid).
FRAMEWORK_API std::size_t AfxDecodeUtf8At(std::string_view text, std::size_t i, char32_t& cp);

// Whether both directions between UTF-8 and the code page are available. Names with options
// such as //TRANSLIT are refused: they would turn characters into silent look-alikes.
FRAMEWORK_API bool AfxIsKnownCodePage(const std::string& codePage);

// The Windows code pages a vault may be read in, as this says them in messages. Each encodes
// every character it holds without a zero byte, so a password in it is never cut at a NUL.
inline constexpr const char* kWindowsCodePages = "CP1250 to CP1258, CP874, CP932, CP936, CP949, CP950";

// The name the converter is given ("CP1252") for a Windows code page named in any of its usual
// ways, case aside: "CP1252", "1252", "Windows-1252", and the converter's other names for the
// same table ("MS932" and "Windows-31J" for 932, "GBK" for 936, "UHC" for 949, "Big5" for
// 950). Nothing for any other name, UTF-16 and UTF-32 above all, or when the C library lacks it.
FRAMEWORK_API std::optional<std::string> AfxWindowsCodePage(std::string_view name);

// Decodes bytes the way Windows does: a byte in 0x80-0x9F that the code page leaves unassigned
// becomes the C1 control of the same value (so Windows-1252's 0x81, 0x8D, 0x8F, 0x90 and 0x9D
// come back as U+0081 ... U+009D); any other byte sequence the code page cannot decode becomes
// U+FFFD. An unknown code page decodes only ASCII.
FRAMEWORK_API std::string AfxCodePageToUtf8(std::string_view bytes, const std::string& codePage);

// The code page's bytes for UTF-8 text, or nothing when a character has no form there (never
// a silent '?'). The C1 controls go back to the unassigned bytes they came from.
FRAMEWORK_API std::optional<std::string> AfxUtf8ToCodePage(std::string_view utf8, const std::string& codePage);

// UTF-16LE code units to UTF-8; an unpaired surrogate or an odd last byte becomes U+FFFD.
FRAMEWORK_API std::string AfxUtf16ToUtf8(std::string_view utf16le);
// UTF-8 to UTF-16LE code units; a byte that is not part of valid UTF-8 becomes U+FFFD.
FRAMEWORK_API std::string AfxUtf8ToUtf16(std::string_view utf8);
