// Owner, group, extended attributes and mode, copied from descriptor to descriptor.
#include "FileAttributes.h"

#include "framework/HostFile.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// The attribute names of fd; false with errno when they cannot be listed.
bool ListNames(int fd, std::vector<std::string>& names)
{
    names.clear();
    std::vector<char> buffer;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;  // no attributes on this file system: nothing to list
        buffer.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = ::flistxattr(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == ERANGE)
            continue;  // grew meanwhile
        if (got < 0)
            return false;
        for (ssize_t at = 0; at < got;) {
            const std::string name(buffer.data() + at);
            at += static_cast<ssize_t>(name.size()) + 1;
            if (!name.empty())
                names.push_back(name);
        }
        return true;
    }
}

bool ReadValue(int fd, const std::string& name, std::vector<char>& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
}

}  // namespace

int KeepFileAttributes(int from, int to, CString& part)
{
    struct stat old {};
    struct stat fresh {};
    if (::fstat(from, &old) != 0 || ::fstat(to, &fresh) != 0) {
        part = AfxProgramText(Brellik::Text("status"));
        return errno;
    }
    // Only a privileged process may give a file away; anyone else keeps what is theirs already.
    if ((old.st_uid != fresh.st_uid || old.st_gid != fresh.st_gid) && ::fchown(to, old.st_uid, old.st_gid) != 0) {
        part = AfxProgramText(Brellik::Text("owner and group"));
        return errno;
    }

    std::vector<std::string> names;
    if (!ListNames(from, names)) {
        part = AfxProgramText(Brellik::Text("extended attributes"));
        return errno;
    }
    std::vector<char> value;
    for (const std::string& name : names) {
        if (!ReadValue(from, name, value)) {
            if (errno == ENODATA)
                continue;  // removed meanwhile
            part = AfxFormat(Brellik::Text("extended attribute %s"), name.c_str());
            return errno;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            part = AfxFormat(Brellik::Text("extended attribute %s"), name.c_str());
            return errno;
        }
    }
    // A new file may have inherited a default ACL of its folder that the old file did not have.
    std::vector<std::string> inherited;
    if (ListNames(to, inherited))
        for (const std::string& name : inherited)
            if (std::find(names.begin(), names.end(), name) == names.end())
                (void)::fremovexattr(to, name.c_str());

    // Last: a change of owner clears the set-id bits, and the ACL mask follows the group bits.
    if (const int err = AfxSetFileMode(to, old.st_mode & 07777); err != 0) {
        part = AfxProgramText(Brellik::Text("permissions"));
        return err;
    }
    return 0;
}
