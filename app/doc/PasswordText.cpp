// The rules every password meets.
#include "PasswordText.h"

#include <framework/UserInterface.h>

#include <string>

PasswordTextFault CheckPasswordText(std::string_view text)
{
    if (text.size() > kLongestPasswordLine)
        return PasswordTextFault::tooLong;
    if (text.find('\0') != std::string_view::npos)
        return PasswordTextFault::holdsNul;
    return PasswordTextFault::none;
}

namespace {

template <class Text> PasswordTextFault TakeLine(Text& line)
{
    if (!line.empty() && line.back() == '\n') {
        line.back() = '\0';
        line.pop_back();
    }
    // The limit counts the CR, so a reader never needs a byte past limit + 1 to decide.
    const PasswordTextFault fault = CheckPasswordText(line);
    if (!line.empty() && line.back() == '\r') {
        line.back() = '\0';
        line.pop_back();
    }
    return fault;
}

template <class Text> void Wipe(Text& secret)
{
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

}  // namespace

PasswordTextFault TakePasswordLine(std::string& line) { return TakeLine(line); }

PasswordTextFault TakePasswordLine(CSecretText& line) { return TakeLine(line); }

CString PasswordTextMessage(PasswordTextFault fault)
{
    switch (fault) {
    case PasswordTextFault::none: break;
    case PasswordTextFault::holdsNul:
        return Brellik::Text("The password holds a NUL byte, which cannot be part of a password.");
    case PasswordTextFault::tooLong:
        return AfxFormat(Brellik::Text("The password is too long: a password line may have at most %zu bytes."),
                         kLongestPasswordLine);
    }
    return CString();
}

std::string PasswordTextProblem(PasswordTextFault fault) { return PasswordTextMessage(fault).str(); }

bool RefusePasswordText(const CString& text)
{
    const PasswordTextFault fault = CheckPasswordText(text.str());
    if (fault == PasswordTextFault::none)
        return false;
    AfxReportOutcome(AfxOutcome(OutcomeKind::refused, OutcomeSubject::none, CString(), PasswordTextMessage(fault)));
    return true;
}

void WipePasswordText(std::string& secret) { Wipe(secret); }

void WipePasswordText(CSecretText& secret) { Wipe(secret); }

CString WrongPasswordProblem(const CString& vaultName)
{
    return AfxFormat(Brellik::Text("Wrong password for %s"), vaultName.GetString());
}
