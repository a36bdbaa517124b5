// The safe save: the target changes only on Close, never on Abort, failure or destruction.
#include "TempDir.h"

#include <framework/Exceptions.h>
#include <framework/FileLock.h>
#include <framework/HostFile.h>
#include <framework/MirrorFile.h>
#include <framework/TemporaryFile.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int FilesIn(const fs::path& dir)
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++n;
    return n;
}

TEST(MirrorFile, CloseReplacesTargetKeepingItsPermissions)
{
    TempDir dir;
    const std::string target = dir / "vault.brl";
    WriteWholeFile(target, "old");
    ::chmod(target.c_str(), 0640);

    CMirrorFile f;
    ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    f.Write("new contents", 12);
    EXPECT_EQ(FilesIn(dir.path()), 1) << "the new file has no name until it is committed";
    EXPECT_EQ(ReadWholeFile(target), "old");
    f.Close();
    EXPECT_EQ(ReadWholeFile(target), "new contents");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(MirrorFile, AbortAndDestructionLeaveTargetUntouched)
{
    TempDir dir;
    const std::string target = dir / "vault.brl";
    WriteWholeFile(target, "old");
    {
        CMirrorFile f;
        ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeWrite));
        f.Write("xx", 2);
        f.Abort();
    }
    {
        CMirrorFile f;
        ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeWrite));
        f.Write("yy", 2);
    }  // destroyed without Close
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(FilesIn(dir.path()), 1);

    // A new file that is never closed never appears.
    {
        CMirrorFile f;
        ASSERT_TRUE(f.Open((dir / "new.brl").c_str(), CFile::modeCreate | CFile::modeWrite));
    }
    EXPECT_FALSE(fs::exists(dir / "new.brl"));
}

TEST(MirrorFile, StaleTemporaryFilesOfDeadWritersAreRemoved)
{
    TempDir dir;
    const std::string target = dir / "v.brl";
    // A process id that cannot be alive, and our own (a live writer), side by side.
    const std::string stale = dir / (std::string(".v.brl") + CMirrorFile::kMirrorMarker + "999999999-abc");
    const std::string live =
        dir / (std::string(".v.brl") + CMirrorFile::kMirrorMarker + std::to_string(::getpid()) + "-abc");
    WriteWholeFile(stale, "junk");
    WriteWholeFile(live, "busy");
    EXPECT_EQ(CMirrorFile::RemoveStaleMirrors(target.c_str()), 1);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
}

TEST(MirrorFile, OpenFailureFillsTheException)
{
    CMirrorFile f;
    CFileException e;
    EXPECT_FALSE(f.Open("/nonexistent-dir-for-test/x.brl", CFile::modeCreate | CFile::modeWrite, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    CFile plain;
    EXPECT_FALSE(plain.Open("/nonexistent-dir-for-test/x.brl", CFile::modeRead, &e));
}

int FailWrites(FileOperation op, int, std::size_t, void* context)
{
    return op == FileOperation::write ? *static_cast<int*>(context) : 0;
}

TEST(MirrorFile, InjectedWriteFailureRaisesDiskFullAndKeepsTarget)
{
    // A file size limit (EFBIG) is met as a full disk is, and told apart in its message.
    const std::vector<std::pair<int, std::string>> cases = {
        {ENOSPC, "The disk is full while writing "},
        {EFBIG, "The file size limit was reached while writing "},
    };
    for (auto [err, message] : cases) {
        SCOPED_TRACE(message);
        TempDir dir;
        const std::string target = dir / "vault.brl";
        WriteWholeFile(target, "old");
        CMirrorFile f;
        ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeWrite));
        AfxSetFileFaultHook(FailWrites, &err);
        try {
            f.Write("abc", 3);
            AfxSetFileFaultHook(nullptr, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const CFileException& e) {
            AfxSetFileFaultHook(nullptr, nullptr);
            EXPECT_EQ(e.m_cause, CFileException::diskFull);
            EXPECT_EQ(e.GetErrorMessage(), CString(message + target + " (" + std::strerror(err) + ")."));
            f.Abort();
        }
        EXPECT_EQ(ReadWholeFile(target), "old");
        EXPECT_EQ(FilesIn(dir.path()), 1);
    }
}

}  // namespace

namespace {

// Copies that are not durable: a new name is written in place, an existing one is replaced
// only when complete; an unfinished copy never stays behind.
TEST(MirrorFile, NonDurableCopiesNeverLeaveUnfinishedOutput)
{
    TempDir dir;
    const std::string fresh = dir / "fresh.txt";
    {
        CMirrorFile f;
        f.SetDurable(false);
        ASSERT_TRUE(f.Open(fresh.c_str(), CFile::modeCreate | CFile::modeWrite));
        EXPECT_EQ(f.GetMirrorPath(), fresh.c_str());
        f.Write("part", 4);
    }
    EXPECT_FALSE(fs::exists(fresh));
    {
        CMirrorFile f;
        f.SetDurable(false);
        ASSERT_TRUE(f.Open(fresh.c_str(), CFile::modeCreate | CFile::modeWrite));
        f.Write("whole", 5);
        f.Close();
    }
    EXPECT_EQ(ReadWholeFile(fresh), "whole");
    {
        CMirrorFile f;
        f.SetDurable(false);
        ASSERT_TRUE(f.Open(fresh.c_str(), CFile::modeCreate | CFile::modeWrite));
        EXPECT_NE(f.GetMirrorPath().Find(CMirrorFile::kMirrorMarker), -1);  // the existing file stays until Close
        f.Write("new", 3);
        f.Abort();
    }
    EXPECT_EQ(ReadWholeFile(fresh), "whole");
    EXPECT_EQ(FilesIn(dir.path()), 1);
}

}  // namespace

namespace {

// Each test runs with the unnamed new file the file system offers here, and with the marked
// named file that stands in for it where the file system has none.
class MirrorKinds : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { CTemporaryFile::AllowUnnamed(GetParam()); }
    void TearDown() override { CTemporaryFile::AllowUnnamed(true); }
};

INSTANTIATE_TEST_SUITE_P(MirrorFile, MirrorKinds, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& kind) { return kind.param ? "Unnamed" : "Named"; });

TEST_P(MirrorKinds, LongestLegalNameSavesAndLeavesNothing)
{
    TempDir dir;
    const std::string name = std::string(251, 'n') + ".brl";
    const std::string target = dir / name;
    WriteWholeFile(target, "old");
    CMirrorFile f;
    ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_EQ(f.IsUnnamed(), GetParam());
    std::string stale;
    if (!GetParam()) {
        const std::string mirror = fs::path(f.GetMirrorPath().str()).filename().string();
        EXPECT_LE(mirror.size(), 255u);
        const std::size_t marker = mirror.find(CMirrorFile::kMirrorMarker);
        ASSERT_NE(marker, std::string::npos) << mirror;
        // A dead writer's leftover of the same vault, named the way this one is.
        stale = dir / (mirror.substr(0, marker + std::strlen(CMirrorFile::kMirrorMarker)) + "999999999-abcdef");
    }
    f.Write("new", 3);
    f.Close();
    EXPECT_EQ(ReadWholeFile(target), "new");
    EXPECT_EQ(FilesIn(dir.path()), 1);
    if (!stale.empty()) {
        WriteWholeFile(stale, "junk");
        EXPECT_EQ(CMirrorFile::RemoveStaleMirrors(target.c_str()), 1);
        EXPECT_FALSE(fs::exists(stale));
    }
}

TEST_P(MirrorKinds, TargetChangedSinceItWasOpenedIsNeverReplaced)
{
    const std::vector<std::pair<const char*, void (*)(const std::string&)>> changes = {
        {"replaced",
         [](const std::string& t) {
             WriteWholeFile(t + ".sync", "theirs");
             fs::rename(t + ".sync", t);
         }},
        {"rewritten", [](const std::string& t) { WriteWholeFile(t, "theirs, longer"); }},
        {"removed", [](const std::string& t) { fs::remove(t); }},
        {"rewritten, same size, times put back", [](const std::string& t) { RewriteKeepingTimes(t, "mint"); }},
    };
    for (const auto& [what, change] : changes) {
        TempDir dir;
        const std::string target = dir / "v.brl";
        WriteWholeFile(target, "mine");
        const std::string before = ReadWholeFile(target);
        CMirrorFile f;
        f.ExpectTarget(AfxGetPathIdentity(target.c_str()));
        ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeReadWrite)) << what;
        f.Write("new", 3);
        change(target);
        const std::string theirs = ReadWholeFile(target);
        try {
            f.Close();
            ADD_FAILURE() << what << ": the commit went ahead";
        } catch (const CCommitException& e) {
            EXPECT_EQ(e.m_reason, CCommitException::changedMeanwhile) << what;
            EXPECT_NE(e.GetErrorMessage().Find("was changed by another program since it was opened"), -1);
        }
        EXPECT_EQ(ReadWholeFile(target), theirs) << what;
        EXPECT_EQ(FilesIn(dir.path()), fs::exists(target) ? 1 : 0) << what;
    }
}

TEST_P(MirrorKinds, FirstSaveNeverReplacesAFileThatAppeared)
{
    TempDir dir;
    const std::string target = dir / "new.brl";
    for (bool appears : {true, false}) {
        CMirrorFile f;
        f.ExpectTarget(FileIdentity());
        ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeReadWrite));
        f.Write("mine", 4);
        if (appears) {
            WriteWholeFile(target, "theirs");
            EXPECT_THROW(f.Close(), CCommitException);
            EXPECT_EQ(ReadWholeFile(target), "theirs");
            fs::remove(target);
        } else {
            f.Close();
            EXPECT_EQ(ReadWholeFile(target), "mine");
        }
        EXPECT_EQ(FilesIn(dir.path()), appears ? 0 : 1);
    }
}

TEST(MirrorFile, CommittedFileIsLockedAndStaysOpenForItsWriter)
{
    TempDir dir;
    const std::string target = dir / "v.brl";
    WriteWholeFile(target, "old");
    CMirrorFile f;
    f.LockAndKeepCommitted(true);
    ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    f.Write("new", 3);
    f.Close();
    EXPECT_TRUE(f.CommittedLocked());
    const int kept = f.TakeCommittedHandle();
    ASSERT_GE(kept, 0);
    EXPECT_EQ(AfxGetFileIdentity(kept).inode, AfxGetPathIdentity(target.c_str()).inode);
    const int other = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    long holder = 0;
    int err = 0;
    EXPECT_EQ(AfxLockForWriting(other, holder, err), FileLockResult::heldByOther);
    EXPECT_EQ(holder, ::getpid());
    ::close(other);
    ::close(kept);
}

// The access ACL as the kernel stores it: version 2, then (tag, permissions, id) entries.
std::string AccessAcl(uid_t extraUser)
{
    std::string acl;
    const auto put32 = [&acl](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            acl += static_cast<char>(v >> (8 * i));
    };
    const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        acl += static_cast<char>(tag & 0xFF);
        acl += static_cast<char>(tag >> 8);
        acl += static_cast<char>(perm & 0xFF);
        acl += static_cast<char>(perm >> 8);
        put32(id);
    };
    put32(2);
    entry(0x01, 6, 0xFFFFFFFF);  // owner rw
    entry(0x02, 4, extraUser);   // one more user r
    entry(0x04, 4, 0xFFFFFFFF);  // group r
    entry(0x10, 4, 0xFFFFFFFF);  // mask r
    entry(0x20, 0, 0xFFFFFFFF);  // others nothing
    return acl;
}

std::string Attribute(const std::string& path, const char* name)
{
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
}

TEST(MirrorFile, ReplacementKeepsOwnerGroupModeAclAndExtendedAttributes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    const std::string target = dir / "v.brl";
    WriteWholeFile(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 1234, 2345), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::setxattr(target.c_str(), "user.origin", "sync", 4, 0), 0);
    const std::string acl = AccessAcl(1235);
    const bool haveAcl = ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;

    CMirrorFile f;
    ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    f.Write("new", 3);
    f.Close();
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(ReadWholeFile(target), "new");
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Attribute(target, "user.origin"), "sync");
    if (haveAcl) {
        EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
    }
}

TEST(MirrorFile, OwnerThatCannotBeKeptRefusesTheSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to become another user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string target = dir / "v.brl";
    WriteWholeFile(target, "root's");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Another user who may write the file and its folder, but cannot give a file to root.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        CMirrorFile f;
        if (!f.Open(target.c_str(), CFile::modeCreate | CFile::modeReadWrite))
            ::_exit(3);
        f.Write("taken over", 10);
        try {
            f.Close();
        } catch (const CCommitException& e) {
            ::_exit(e.m_reason == CCommitException::cannotKeepAttributes ? 0 : 4);
        }
        ::_exit(5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadWholeFile(target), "root's");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(MirrorFile, BindMountedTargetFailsClearlyAndLosesNothing)
{
    TempDir dir;
    const std::string target = dir / "v.brl";
    WriteWholeFile(target, "mounted");
    WriteWholeFile(dir / "source", "mounted");
    if (::mount((dir / "source").c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mounts here: " << std::strerror(errno);
    CMirrorFile f;
    ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    f.Write("new", 3);
    try {
        f.Close();
        ADD_FAILURE() << "renamed over a mount point";
    } catch (const CCommitException& e) {
        EXPECT_EQ(e.m_reason, CCommitException::cannotReplace);
    }
    EXPECT_EQ(ReadWholeFile(target), "mounted");
    ::umount2(target.c_str(), MNT_DETACH);
    EXPECT_EQ(FilesIn(dir.path()), 2);
}

}  // namespace

namespace {

TEST(MirrorFile, NameThatIsALinkToNothingIsRefusedAtOnceSayingSo)
{
    // Whether the link's folder exists or not, nothing is made at either end.
    for (const char* to : {"missing.brl", "no-such-folder/missing.brl"}) {
        SCOPED_TRACE(to);
        TempDir dir;
        const std::string link = dir / "v.brl";
        ASSERT_EQ(::symlink(to, link.c_str()), 0);
        CMirrorFile f;
        f.ExpectTarget(FileIdentity());
        try {
            f.Open(link.c_str(), CFile::modeCreate | CFile::modeReadWrite);
            ADD_FAILURE() << "the link was written through";
            f.Abort();
        } catch (const CCommitException& e) {
            EXPECT_EQ(e.m_reason, CCommitException::danglingLink);
            EXPECT_EQ(e.GetErrorMessage(), CString(link + " is a symbolic link to " + to +
                                                   ", which does not exist, so it was not saved. Save under "
                                                   "another name, or remove the link."));
        }
        EXPECT_EQ(FilesIn(dir.path()), 1);
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

// A file system that cannot change modes (FAT through FUSE answers ENOSYS): what it shows is all
// there is, so a save goes ahead only when that is the mode the file would get anyway.
TEST(MirrorFile, ModeThatCannotBeChangedIsSkippedOnlyWhenAlreadyRight)
{
    struct Case {
        const char* what;
        int err;
        mode_t targetMode;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"ENOSYS, the mode the new file has already", ENOSYS, 0600, true},
        {"EOPNOTSUPP, the mode the new file has already", EOPNOTSUPP, 0600, true},
        {"ENOSYS, another mode", ENOSYS, 0640, false},
        {"EPERM, the mode the new file has already", EPERM, 0600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string target = dir / "v.brl";
        WriteWholeFile(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), c.targetMode), 0);
        CMirrorFile f;
        ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeReadWrite));
        f.Write("new", 3);
        int err = c.err;
        AfxSetFileFaultHook([](FileOperation op, int, std::size_t,
                               void* context) { return op == FileOperation::chmod ? *static_cast<int*>(context) : 0; },
                            &err);
        bool closed = false;
        try {
            f.Close();
            closed = true;
        } catch (const CCommitException& e) {
            EXPECT_EQ(e.m_reason, CCommitException::cannotKeepAttributes);
            EXPECT_NE(e.GetErrorMessage().Find(std::strerror(c.err)), -1) << e.GetErrorMessage().str();
        }
        AfxSetFileFaultHook(nullptr, nullptr);
        EXPECT_EQ(closed, c.saved);
        EXPECT_EQ(ReadWholeFile(target), c.saved ? "new" : "old");
        EXPECT_EQ(FilesIn(dir.path()), 1);
    }
}

}  // namespace
