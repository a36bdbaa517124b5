// The safe save: the target changes only on Close, never on Abort, failure or destruction.
#include "TempDir.h"

#include <framework/Exceptions.h>
#include <framework/HostFile.h>
#include <framework/MirrorFile.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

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

TEST(MirrorFile, NewFileGetsUmaskDefaultPermissions)
{
    TempDir dir;
    const mode_t old = ::umask(022);
    CMirrorFile f;
    ASSERT_TRUE(f.Open((dir / "fresh").c_str(), CFile::modeCreate | CFile::modeWrite));
    f.Close();
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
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

int FailWrites(FileOperation op, int, std::size_t, void*) { return op == FileOperation::write ? ENOSPC : 0; }

TEST(MirrorFile, InjectedWriteFailureRaisesDiskFullAndKeepsTarget)
{
    TempDir dir;
    const std::string target = dir / "vault.brl";
    WriteWholeFile(target, "old");
    CMirrorFile f;
    ASSERT_TRUE(f.Open(target.c_str(), CFile::modeCreate | CFile::modeWrite));
    AfxSetFileFaultHook(FailWrites, nullptr);
    try {
        f.Write("abc", 3);
        AfxSetFileFaultHook(nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        AfxSetFileFaultHook(nullptr, nullptr);
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        f.Abort();
    }
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(FilesIn(dir.path()), 1);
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
