// One password line from a descriptor.
#include "PasswordInput.h"

#include "LineReader.h"

#include <PasswordText.h>

#include <cerrno>
#include <cstring>

PasswordInput ReadPasswordLine(int fd, CSecretText& password, std::string& problem)
{
    const LineRead read = ReadLineFrom(fd, password, kLongestPasswordLine + 1);
    const int error = errno;
    PasswordTextFault fault = PasswordTextFault::tooLong;
    switch (read) {
    case LineRead::line: fault = TakePasswordLine(password); break;
    case LineRead::nothing: return PasswordInput::nothing;
    case LineRead::tooLong: break;
    case LineRead::failed:
        WipePasswordText(password);
        problem = std::strerror(error);
        return PasswordInput::failed;
    case LineRead::cancelled: WipePasswordText(password); return PasswordInput::cancelled;
    }
    if (fault == PasswordTextFault::none)
        return PasswordInput::read;
    WipePasswordText(password);
    problem = PasswordTextProblem(fault);
    return PasswordInput::refused;
}
