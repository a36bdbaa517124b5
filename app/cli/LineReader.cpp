// One line from a descriptor, in blocks, taking nothing past it.
#include "LineReader.h"

#include <framework/Cancel.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlock = 4096;

// How much of the input one read may take without consuming what follows the line.
enum class Taking {
    blocks,     // nothing after the line matters (a device) or a terminal hands over one line
    putBack,    // a seekable file: read ahead, then seek back to the line's end
    lookFirst,  // a pipe: copy what waits in it, then read no more than the line
    bytes,      // anything else: one byte per read
};

void Wipe(char* p, std::size_t n)
{
    volatile char* v = p;
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 0;
}

// A read that waits out signals unless one of them asked the program to stop.
ssize_t ReadRetrying(int fd, char* buffer, std::size_t n, bool& cancelled)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, n);
        if (got >= 0 || errno != EINTR)
            return got;
        if (AfxIsCancelRequested()) {
            cancelled = true;
            return -1;
        }
    }
}

// Copies up to n bytes waiting in the pipe fd into buffer without taking them from it; 0 at
// its end, -1 on an error (EINVAL when fd cannot be looked into this way).
ssize_t LookIntoPipe(int fd, int copyRead, int copyWrite, char* buffer, std::size_t n, bool& cancelled)
{
    ssize_t copied = -1;
    for (;;) {
        copied = ::tee(fd, copyWrite, n, 0);
        if (copied >= 0 || errno != EINTR)
            break;
        if (AfxIsCancelRequested()) {
            cancelled = true;
            return -1;
        }
    }
    if (copied <= 0)
        return copied;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(copied)) {
        bool ignored = false;
        const ssize_t got = ReadRetrying(copyRead, buffer + done, static_cast<std::size_t>(copied) - done, ignored);
        if (got <= 0)
            return -1;
        done += static_cast<std::size_t>(got);
    }
    return copied;
}

// Takes exactly n bytes from fd, which the caller has seen waiting there.
bool Take(int fd, char* buffer, std::size_t n, bool& cancelled)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ReadRetrying(fd, buffer + done, n - done, cancelled);
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

Taking TakingFor(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Taking::bytes;
    if (S_ISREG(st.st_mode))
        return ::lseek(fd, 0, SEEK_CUR) >= 0 ? Taking::putBack : Taking::bytes;
    if (S_ISCHR(st.st_mode))
        return Taking::blocks;  // a terminal in canonical mode ends each read at the line's end
    if (S_ISFIFO(st.st_mode))
        return Taking::lookFirst;
    return Taking::bytes;
}

}  // namespace

template <class Text> LineRead ReadLineFrom(int fd, Text& line, std::size_t most)
{
    // Read straight into the line's own storage, sized once: no copy of a secret is left
    // behind in a scratch buffer or in memory freed by growing.
    line.assign(most, '\0');
    std::size_t have = 0;
    Taking taking = TakingFor(fd);
    int copy[2] = {-1, -1};
    if (taking == Taking::lookFirst && ::pipe2(copy, O_CLOEXEC) != 0)
        taking = Taking::bytes;
    bool cancelled = false;
    LineRead result = LineRead::tooLong;
    while (have < most) {
        char* at = line.data() + have;
        const std::size_t want = taking == Taking::bytes ? 1 : std::min(kBlock, most - have);
        ssize_t got = 0;
        if (taking == Taking::lookFirst) {
            got = LookIntoPipe(fd, copy[0], copy[1], at, want, cancelled);
            if (got < 0 && errno == EINVAL && !cancelled) {
                taking = Taking::bytes;  // no pipe the kernel can copy from
                continue;
            }
        } else {
            got = ReadRetrying(fd, at, want, cancelled);
        }
        if (got < 0) {
            result = cancelled ? LineRead::cancelled : LineRead::failed;
            break;
        }
        if (got == 0) {
            result = have == 0 ? LineRead::nothing : LineRead::line;
            break;
        }
        const auto n = static_cast<std::size_t>(got);
        const char* end = static_cast<const char*>(std::memchr(at, '\n', n));
        const std::size_t used = end != nullptr ? static_cast<std::size_t>(end - at) + 1 : n;
        // The bytes taken from the pipe are those just looked at: they land where they were.
        if (taking == Taking::lookFirst && !Take(fd, at, used, cancelled)) {
            result = cancelled ? LineRead::cancelled : LineRead::failed;
            break;
        }
        if (taking == Taking::putBack && used < n && ::lseek(fd, -static_cast<off_t>(n - used), SEEK_CUR) < 0) {
            result = LineRead::failed;
            break;
        }
        Wipe(at + used, n - used);  // read ahead, not part of the line
        have += used;
        if (end != nullptr) {
            result = LineRead::line;
            break;
        }
    }
    const int error = errno;
    line.resize(have);  // shrinks in place: the storage stays the one the caller wipes
    if (copy[0] >= 0) {
        ::close(copy[0]);
        ::close(copy[1]);
    }
    errno = error;
    return result;
}

template LineRead ReadLineFrom(int fd, std::string& line, std::size_t most);
template LineRead ReadLineFrom(int fd, CSecretText& line, std::size_t most);
