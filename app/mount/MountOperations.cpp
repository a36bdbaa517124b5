// The FUSE operations of a read-only vault mount.
#include "MountOperations.h"

#include "MountedVault.h"
#include "OpenRecord.h"

#include <VaultContent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Nothing in a mount ever changes, so the kernel may keep what it learns for long.
constexpr double kAttributeSeconds = 3600.0;
constexpr blksize_t kPreferredReadBytes = 128 * 1024;
constexpr unsigned kStatfsBlock = 4096;

CMountedVault& Vault(fuse_req_t req) { return *static_cast<CMountedVault*>(fuse_req_userdata(req)); }

// The node of an inode, or null for one the tree does not have.
const CMountNode* NodeOf(const CMountedVault& vault, fuse_ino_t ino)
{
    if (ino == 0 || ino > vault.Tree().Count())
        return nullptr;
    return &vault.Tree().Node(static_cast<std::size_t>(ino - 1));
}

void FillAttributes(const CMountedVault& vault, fuse_ino_t ino, const CMountNode& node, struct stat& st)
{
    std::memset(&st, 0, sizeof st);
    st.st_ino = ino;
    // A folder's link count of 1 tells walkers not to count its subfolders from it.
    st.st_nlink = 1;
    st.st_mode = node.m_bFolder ? (S_IFDIR | 0555) : (S_IFREG | 0444);
    st.st_uid = ::getuid();
    st.st_gid = ::getgid();
    st.st_size = static_cast<off_t>(node.m_nSize);
    st.st_blocks = static_cast<blkcnt_t>((node.m_nSize + 511) / 512);
    st.st_blksize = kPreferredReadBytes;
    st.st_mtim.tv_sec = vault.MountTime();
    st.st_mtim.tv_nsec = vault.MountTimeNanoseconds();
    st.st_atim = st.st_mtim;
    st.st_ctim = st.st_mtim;
}

std::string PathOf(const CMountTree& tree, std::size_t at)
{
    std::string path;
    while (at != 0) {
        const CMountNode& node = tree.Node(at);
        path = "/" + node.m_name + path;
        at = node.m_nParent;
    }
    return path.empty() ? std::string("/") : path;
}

void Init(void* userdata, fuse_conn_info* conn)
{
    // Large reads, and the kernel's read-ahead as far as it goes: a mount streams best in big
    // requests. Reads may run in parallel; nothing is ever written back.
    conn->max_readahead = std::max<unsigned>(conn->max_readahead, 1u << 20);
    conn->want |= conn->capable & FUSE_CAP_ASYNC_READ;
    conn->want &= ~static_cast<unsigned>(FUSE_CAP_WRITEBACK_CACHE);
    static_cast<CMountedVault*>(userdata)->Initialised();
}

void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    const CMountedVault& vault = Vault(req);
    const CMountNode* folder = NodeOf(vault, parent);
    if (folder == nullptr || !folder->m_bFolder) {
        fuse_reply_err(req, folder == nullptr ? ENOENT : ENOTDIR);
        return;
    }
    fuse_entry_param entry{};
    entry.attr_timeout = kAttributeSeconds;
    entry.entry_timeout = kAttributeSeconds;
    const long child = vault.Tree().Lookup(static_cast<std::size_t>(parent - 1), name);
    if (child >= 0) {
        entry.ino = static_cast<fuse_ino_t>(child) + 1;
        FillAttributes(vault, entry.ino, vault.Tree().Node(static_cast<std::size_t>(child)), entry.attr);
    }
    // An inode of 0 is a name the kernel may remember as absent.
    fuse_reply_entry(req, &entry);
}

void GetAttributes(fuse_req_t req, fuse_ino_t ino, fuse_file_info*)
{
    const CMountedVault& vault = Vault(req);
    const CMountNode* node = NodeOf(vault, ino);
    if (node == nullptr) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    struct stat st;
    FillAttributes(vault, ino, *node, st);
    fuse_reply_attr(req, &st, kAttributeSeconds);
}

void OpenFolder(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    const CMountNode* node = NodeOf(Vault(req), ino);
    if (node == nullptr || !node->m_bFolder) {
        fuse_reply_err(req, node == nullptr ? ENOENT : ENOTDIR);
        return;
    }
    fi->cache_readdir = 1;
    fi->keep_cache = 1;
    fuse_reply_open(req, fi);
}

void ReadFolder(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info*)
{
    const CMountedVault& vault = Vault(req);
    const CMountNode* node = NodeOf(vault, ino);
    if (node == nullptr || !node->m_bFolder) {
        fuse_reply_err(req, ENOTDIR);
        return;
    }
    // Position 0 is ".", 1 is "..", 2 + k the folder's child k; an entry's offset is the next.
    std::vector<char> buffer(size);
    std::size_t used = 0;
    const std::size_t count = node->m_children.size() + 2;
    for (std::size_t at = static_cast<std::size_t>(std::max<off_t>(offset, 0)); at < count; ++at) {
        struct stat st {};
        const char* name;
        if (at < 2) {
            name = at == 0 ? "." : "..";
            st.st_ino = at == 0 ? ino : node->m_nParent + 1;
            st.st_mode = S_IFDIR;
        } else {
            const std::size_t child = node->m_children[at - 2];
            const CMountNode& c = vault.Tree().Node(child);
            name = c.m_name.c_str();
            st.st_ino = child + 1;
            st.st_mode = c.m_bFolder ? S_IFDIR : S_IFREG;
        }
        const std::size_t need =
            fuse_add_direntry(req, buffer.data() + used, size - used, name, &st, static_cast<off_t>(at + 1));
        if (need > size - used)
            break;
        used += need;
    }
    fuse_reply_buf(req, buffer.data(), used);
}

void Open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    CMountedVault& vault = Vault(req);
    const CMountNode* node = NodeOf(vault, ino);
    if (node == nullptr) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    if (node->m_bFolder) {
        fuse_reply_err(req, EISDIR);
        return;
    }
    if ((fi->flags & O_ACCMODE) != O_RDONLY || (fi->flags & O_TRUNC) != 0) {
        fuse_reply_err(req, EROFS);
        return;
    }
    auto* record = new (std::nothrow) COpenRecord(vault.Content(), node->m_nRecord, node->m_nSize);
    if (record == nullptr) {
        fuse_reply_err(req, ENOMEM);
        return;
    }
    vault.Opened(record);
    fi->fh = reinterpret_cast<uint64_t>(record);
    fi->keep_cache = 1;  // the content never changes
    if (fuse_reply_open(req, fi) != 0)
        vault.Released(record);  // the open was interrupted: no release follows
}

void Read(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info* fi)
{
    // FUSE keeps the open file as the integer it was handed at open.
    auto* record = reinterpret_cast<COpenRecord*>(fi->fh);  // NOLINT(performance-no-int-to-ptr)
    thread_local std::vector<BYTE> bytes;
    bool read = false;
    COpenRecord::Ahead ahead;
    try {
        read = offset >= 0 && record->Read(static_cast<ULONGLONG>(offset), size, bytes, &ahead);
    } catch (const std::bad_alloc&) {
        fuse_reply_err(req, ENOMEM);
        return;
    }
    if (!read) {
        const CMountedVault& vault = Vault(req);
        vault.Log(PathOf(vault.Tree(), static_cast<std::size_t>(ino - 1)) + ": the content of bytes " +
                  std::to_string(offset) + " to " + std::to_string(static_cast<ULONGLONG>(offset) + size) +
                  " is damaged or cannot be read");
        fuse_reply_err(req, EIO);
        return;
    }
    fuse_reply_buf(req, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Answered: the kernel's next request finds these decrypted, or being decrypted. A release
    // of the file waits for them (Released).
    record->ReadAhead(ahead);
}

void Release(fuse_req_t req, fuse_ino_t, fuse_file_info* fi)
{
    Vault(req).Released(reinterpret_cast<COpenRecord*>(fi->fh));  // NOLINT(performance-no-int-to-ptr)
    fuse_reply_err(req, 0);
}

void StatFileSystem(fuse_req_t req, fuse_ino_t)
{
    const CMountTree& tree = Vault(req).Tree();
    struct statvfs st {};
    st.f_bsize = kStatfsBlock;
    st.f_frsize = kStatfsBlock;
    st.f_blocks = static_cast<fsblkcnt_t>((tree.TotalBytes() + kStatfsBlock - 1) / kStatfsBlock);
    st.f_files = static_cast<fsfilcnt_t>(tree.Count());
    st.f_namemax = 255;
    st.f_flag = ST_RDONLY | ST_NOSUID | ST_NODEV;
    fuse_reply_statfs(req, &st);
}

void Access(fuse_req_t req, fuse_ino_t ino, int mask)
{
    const CMountNode* node = NodeOf(Vault(req), ino);
    if (node == nullptr)
        fuse_reply_err(req, ENOENT);
    else if ((mask & W_OK) != 0)
        fuse_reply_err(req, EROFS);
    else if ((mask & X_OK) != 0 && !node->m_bFolder)
        fuse_reply_err(req, EACCES);
    else
        fuse_reply_err(req, 0);
}

// Every change is refused; the mount is read-only to the kernel as well, which refuses most
// before they come here.
void RefuseSetAttributes(fuse_req_t req, fuse_ino_t, struct stat*, int, fuse_file_info*) { fuse_reply_err(req, EROFS); }
void RefuseMake(fuse_req_t req, fuse_ino_t, const char*, mode_t, dev_t) { fuse_reply_err(req, EROFS); }
void RefuseMakeFolder(fuse_req_t req, fuse_ino_t, const char*, mode_t) { fuse_reply_err(req, EROFS); }
void RefuseRemove(fuse_req_t req, fuse_ino_t, const char*) { fuse_reply_err(req, EROFS); }
void RefuseLink(fuse_req_t req, const char*, fuse_ino_t, const char*) { fuse_reply_err(req, EROFS); }
void RefuseRename(fuse_req_t req, fuse_ino_t, const char*, fuse_ino_t, const char*, unsigned int)
{
    fuse_reply_err(req, EROFS);
}
void RefuseHardLink(fuse_req_t req, fuse_ino_t, fuse_ino_t, const char*) { fuse_reply_err(req, EROFS); }
void RefuseWrite(fuse_req_t req, fuse_ino_t, const char*, size_t, off_t, fuse_file_info*)
{
    fuse_reply_err(req, EROFS);
}
void RefuseCreate(fuse_req_t req, fuse_ino_t, const char*, mode_t, fuse_file_info*) { fuse_reply_err(req, EROFS); }
void RefuseSetXattr(fuse_req_t req, fuse_ino_t, const char*, const char*, size_t, int) { fuse_reply_err(req, EROFS); }
void RefuseRemoveXattr(fuse_req_t req, fuse_ino_t, const char*) { fuse_reply_err(req, EROFS); }
void RefuseAllocate(fuse_req_t req, fuse_ino_t, int, off_t, off_t, fuse_file_info*) { fuse_reply_err(req, EROFS); }

fuse_lowlevel_ops MakeOperations()
{
    fuse_lowlevel_ops ops{};
    ops.init = Init;
    ops.lookup = Lookup;
    ops.getattr = GetAttributes;
    ops.opendir = OpenFolder;
    ops.readdir = ReadFolder;
    ops.open = Open;
    ops.read = Read;
    ops.release = Release;
    ops.statfs = StatFileSystem;
    ops.access = Access;
    ops.setattr = RefuseSetAttributes;
    ops.mknod = RefuseMake;
    ops.mkdir = RefuseMakeFolder;
    ops.unlink = RefuseRemove;
    ops.rmdir = RefuseRemove;
    ops.symlink = RefuseLink;
    ops.rename = RefuseRename;
    ops.link = RefuseHardLink;
    ops.write = RefuseWrite;
    ops.create = RefuseCreate;
    ops.setxattr = RefuseSetXattr;
    ops.removexattr = RefuseRemoveXattr;
    ops.fallocate = RefuseAllocate;
    return ops;
}

}  // namespace

const fuse_lowlevel_ops& MountOperations()
{
    static const fuse_lowlevel_ops ops = MakeOperations();
    return ops;
}
