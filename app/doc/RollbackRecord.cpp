// The rollback record: one text file of "identity counter" lines, replaced whole (temporary file,
// fsync, rename) under an exclusive lock on a file beside it, so two programs updating it at once
// lose neither's counter and a crash leaves the old record or the new one.
#include "RollbackRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kRecordName = "vault-counters";
constexpr const char* kLockName = "vault-counters.lock";

using Counters = std::map<VaultIdentity, std::uint64_t>;

std::string HexOf(const VaultIdentity& vault)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t b : vault) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One line of the record; lines that do not parse are left out rather than trusted.
bool ParseLine(const std::string& line, VaultIdentity& vault, std::uint64_t& counter)
{
    if (line.size() < 2 * vault.size() + 2 || line[2 * vault.size()] != ' ')
        return false;
    for (std::size_t i = 0; i < vault.size(); ++i) {
        const int hi = HexDigit(line[2 * i]);
        const int lo = HexDigit(line[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        vault[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    const std::string digits = line.substr(2 * vault.size() + 1);
    if (digits.empty() || digits.size() > 20 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    counter = value;
    return true;
}

Counters ReadRecord(const std::string& path)
{
    Counters counters;
    std::FILE* f = std::fopen(path.c_str(), "re");
    if (f == nullptr)
        return counters;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    std::fclose(f);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        VaultIdentity vault{};
        std::uint64_t counter = 0;
        if (ParseLine(text.substr(start, end - start), vault, counter))
            counters[vault] = counter;
        start = end + 1;
    }
    return counters;
}

bool WriteAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteRecord(const std::string& folder, const Counters& counters)
{
    std::string text;
    for (const auto& [vault, counter] : counters)
        text += HexOf(vault) + " " + std::to_string(counter) + "\n";
    std::string temp = folder + "/." + kRecordName + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), (folder + "/" + kRecordName).c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);  // the rename is done; a folder that cannot sync still holds it
        ::close(dir);
    }
    return true;
}

// Creates the folder and those above it that are missing, private to the user.
bool MakeFolders(const std::string& folder)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string CRollbackRecord::DefaultFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/brellik";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/state/brellik";
    return std::string();
}

std::optional<std::uint64_t> CRollbackRecord::Highest(const VaultIdentity& vault) const
{
    if (m_strFolder.empty())
        return std::nullopt;
    // The record is only ever replaced whole, so a read needs no lock.
    const Counters counters = ReadRecord(m_strFolder + "/" + kRecordName);
    const auto it = counters.find(vault);
    if (it == counters.end())
        return std::nullopt;
    return it->second;
}

bool CRollbackRecord::Raise(const VaultIdentity& vault, std::uint64_t counter) { return Update(vault, counter, false); }

bool CRollbackRecord::Accept(const VaultIdentity& vault, std::uint64_t counter) { return Update(vault, counter, true); }

bool CRollbackRecord::Update(const VaultIdentity& vault, std::uint64_t counter, bool mayLower)
{
    if (m_strFolder.empty() || !MakeFolders(m_strFolder))
        return false;
    const int lock = ::open((m_strFolder + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return false;
    int locked;
    while ((locked = ::flock(lock, LOCK_EX)) != 0 && errno == EINTR) {
    }
    bool done = false;
    if (locked == 0) {
        // Read under the lock: another program's update since is kept.
        Counters counters = ReadRecord(m_strFolder + "/" + kRecordName);
        const auto it = counters.find(vault);
        if (it != counters.end() && (it->second == counter || (it->second > counter && !mayLower))) {
            done = true;
        } else {
            counters[vault] = counter;
            done = WriteRecord(m_strFolder, counters);
        }
    }
    ::close(lock);  // the lock goes with it
    return done;
}
