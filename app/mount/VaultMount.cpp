// The mount's public face over its session.
#include "VaultMount.h"

#include "MountedVault.h"

#include <sys/stat.h>
#include <unistd.h>

CVaultMount::CVaultMount(CBrellikDoc& doc) : m_p(std::make_unique<CMountedVault>(doc)) {}

CVaultMount::~CVaultMount() = default;

bool CVaultMount::Valid() const { return m_p->Valid(); }

void CVaultMount::SetLog(std::function<void(const std::string&)> log) { m_p->m_log = std::move(log); }

void CVaultMount::SetOnEnded(std::function<void()> ended) { m_p->m_ended = std::move(ended); }

bool CVaultMount::Start(const CString& directory) { return m_p->Start(directory); }

void CVaultMount::Stop() { m_p->Stop(); }

void CVaultMount::Wait() { m_p->Wait(); }

bool CVaultMount::IsMounted() const { return m_p->IsMounted(); }

const CString& CVaultMount::Directory() const { return m_p->m_strDirectory; }

const CString& CVaultMount::Error() const { return m_p->m_strError; }

bool CVaultMount::Available(CString* why)
{
    const char* missing = nullptr;
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        missing = "/dev/fuse cannot be opened here";
    else if (::geteuid() != 0 && ::access("/usr/bin/fusermount3", X_OK) != 0 && ::access("/bin/fusermount3", X_OK) != 0)
        missing = "fusermount3 is not installed";
    if (missing != nullptr && why != nullptr)
        *why = missing;
    return missing == nullptr;
}
