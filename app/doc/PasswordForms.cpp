// The candidate byte forms of a typed password.
#include "PasswordForms.h"

#include <framework/CodePage.h>

#include <algorithm>

namespace {
void Wipe(std::string& secret)
{
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
}
}  // namespace

CPasswordForm::~CPasswordForm() { Wipe(bytes); }

std::vector<CPasswordForm> PasswordFormsToTry(const std::string& typed, const std::string& codePage,
                                              const std::string& preferred)
{
    std::vector<CPasswordForm> forms;
    forms.push_back({typed, kUtf8Encoding});
    if (AfxIsAscii(typed) || !AfxIsValidUtf8(typed))
        return forms;
    for (const std::string& page : {codePage, std::string(kDefaultCodePage)}) {
        std::optional<std::string> bytes = AfxUtf8ToCodePage(typed, page);
        const bool known =
            std::any_of(forms.begin(), forms.end(), [&](const CPasswordForm& f) { return bytes && f.bytes == *bytes; });
        if (bytes && !known)
            forms.push_back({*bytes, page});
        if (bytes)
            Wipe(*bytes);
    }
    const auto first =
        std::find_if(forms.begin(), forms.end(), [&](const CPasswordForm& f) { return f.encoding == preferred; });
    if (first != forms.end())
        std::rotate(forms.begin(), first, first + 1);
    return forms;
}

std::optional<CPasswordForm> NewPasswordForm(const std::string& typed, const std::string& codePage,
                                             PasswordEncoding choice)
{
    if (choice == PasswordEncoding::utf8 || AfxIsAscii(typed))
        return CPasswordForm{typed, kUtf8Encoding};
    std::optional<std::string> bytes = AfxUtf8ToCodePage(typed, codePage);
    std::optional<CPasswordForm> form;
    if (bytes)
        form = CPasswordForm{*bytes, codePage};
    else if (choice == PasswordEncoding::automatic)
        form = CPasswordForm{typed, kUtf8Encoding};
    if (bytes)
        Wipe(*bytes);
    return form;
}
