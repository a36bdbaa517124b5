// Which bytes a typed password becomes. The key is derived from bytes, and the Windows program
// took them from its code page, so a password with non-ASCII characters has more than one
// candidate form: the UTF-8 that is typed here, and its bytes in the vault's code page.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kUtf8Encoding = "UTF-8";

// For a new vault or an .Enc file: the code page's bytes when it holds every character (so
// the Windows program can open it), else UTF-8; or one of the two by choice.
enum class PasswordEncoding { automatic, utf8, codePage };

struct CPasswordForm {
    std::string bytes;
    std::string encoding;  // kUtf8Encoding or the code page's name
    ~CPasswordForm();      // the bytes are a secret: overwritten before they are released
};

// The forms to try when opening: preferred first when it is one of them, then UTF-8, then the
// code page, then Windows-1252. An ASCII password, or one that is not UTF-8, has one form.
std::vector<CPasswordForm> PasswordFormsToTry(const std::string& typed, const std::string& codePage,
                                              const std::string& preferred);

// The form for a new password, or nothing when the choice is the code page and it cannot hold
// every character.
std::optional<CPasswordForm> NewPasswordForm(const std::string& typed, const std::string& codePage,
                                             PasswordEncoding choice);
