// The rules every password meets, whatever it came from: a prompt, a file, standard input or
// a dialog. One set, so that no path keys a vault with text another path would refuse.
#pragma once

#include "SecretMemory.h"

#include <framework/String.h>

#include <cstddef>
#include <string>
#include <string_view>

// The longest password line taken, counted before its LF (a CR included). Longer is no
// password anyone typed: a reader looks at no more than one byte past it.
inline constexpr std::size_t kLongestPasswordLine = 64 * 1024;

enum class PasswordTextFault { none, holdsNul, tooLong };

// Whether text may be a password: no NUL (the key derivation reads text up to its first NUL,
// so "a\0b" would open as "a") and no more than kLongestPasswordLine bytes.
PasswordTextFault CheckPasswordText(std::string_view text);

// Takes a line as read or typed: drops its line end (LF or CRLF) and checks what is left. The
// dropped bytes are overwritten, the rest is the caller's to wipe.
PasswordTextFault TakePasswordLine(std::string& line);
PasswordTextFault TakePasswordLine(CSecretText& line);

// The sentence that says why a password was refused; empty for none.
std::string PasswordTextProblem(PasswordTextFault fault);
// The same as the window shows it, which keeps its pattern for translation.
CString PasswordTextMessage(PasswordTextFault fault);

// The document's check of a password handed over by the user-interface seam: when text breaks
// a rule, shows why and returns true; the caller wipes its copy.
bool RefusePasswordText(const CString& text);

// What the prompt shows after a password that did not open the vault named vaultName.
CString WrongPasswordProblem(const CString& vaultName);

// Overwrites a secret's bytes and empties it.
void WipePasswordText(std::string& secret);
void WipePasswordText(CSecretText& secret);
