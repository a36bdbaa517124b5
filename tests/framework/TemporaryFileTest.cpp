// The one temporary file under every save and output: unnamed or marked, committed with or
// without replacing, dropped otherwise; leftovers of dead writers swept; the start umask kept.
#include "TempDir.h"

#include <framework/TemporaryFile.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

class Folder {
public:
    explicit Folder(const fs::path& path) : m_fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~Folder() { ::close(m_fd); }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

void Write(const CTemporaryFile& t, const std::string& bytes)
{
    ASSERT_EQ(::write(t.Descriptor(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Each case runs with unnamed files and with the named path of file systems that have none.
class TemporaryFileKinds : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { CTemporaryFile::AllowUnnamed(GetParam()); }
    void TearDown() override { CTemporaryFile::AllowUnnamed(true); }
};

INSTANTIATE_TEST_SUITE_P(TemporaryFile, TemporaryFileKinds, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Unnamed" : "Named"; });

TEST_P(TemporaryFileKinds, CommitsUnderTheNameAndLeavesNothingElse)
{
    TempDir dir;
    Folder folder(dir.path());
    const std::string prefix = CTemporaryFile::PrefixFor("t");
    CTemporaryFile t;
    ASSERT_EQ(t.Create(folder.fd(), prefix), 0);
    EXPECT_EQ(t.IsUnnamed(), GetParam());
    if (!GetParam()) {
        // Marked, and named for this writer, so a sweep never takes it while it runs.
        EXPECT_EQ(t.TemporaryName().rfind(prefix + std::to_string(::getpid()) + "-", 0), 0u) << t.TemporaryName();
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{t.TemporaryName()});
    } else {
        EXPECT_TRUE(Names(dir.path()).empty());
    }
    Write(t, "new");
    ASSERT_EQ(t.Commit("t", false), 0);
    t.SyncFolder();
    const int fd = t.Release();
    ASSERT_GE(fd, 0);
    struct stat byFd {
    }, byName{};
    ASSERT_EQ(::fstat(fd, &byFd), 0);
    ::close(fd);
    ASSERT_EQ(::stat((dir / "t").c_str(), &byName), 0);
    EXPECT_EQ(byFd.st_ino, byName.st_ino) << "the released descriptor is the committed file";
    EXPECT_EQ(ReadWholeFile(dir / "t"), "new");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"t"});
}

TEST_P(TemporaryFileKinds, WithoutReplaceAnExistingNameIsRefusedAndKept)
{
    TempDir dir;
    Folder folder(dir.path());
    WriteWholeFile(dir / "t", "old");
    {
        CTemporaryFile t;
        ASSERT_EQ(t.Create(folder.fd(), CTemporaryFile::PrefixFor("t")), 0);
        Write(t, "new");
        EXPECT_EQ(t.Commit("t", false), EEXIST);
        EXPECT_TRUE(t.IsOpen()) << "a refused file stays uncommitted";
        EXPECT_EQ(t.TemporaryName().empty(), GetParam());
    }  // dropped by destruction
    EXPECT_EQ(ReadWholeFile(dir / "t"), "old");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"t"});
}

TEST_P(TemporaryFileKinds, ReplaceTakesTheNameOfAFileOrOfALinkItself)
{
    TempDir dir;
    Folder folder(dir.path());
    WriteWholeFile(dir / "t", "old");
    WriteWholeFile(dir / "elsewhere", "kept");
    fs::create_symlink("elsewhere", dir.path() / "link");
    for (const char* name : {"t", "link"}) {
        SCOPED_TRACE(name);
        CTemporaryFile t;
        ASSERT_EQ(t.Create(folder.fd(), CTemporaryFile::PrefixFor(name)), 0);
        Write(t, "new");
        ASSERT_EQ(t.Commit(name, true), 0);
        EXPECT_EQ(t.TemporaryName(), "");
        EXPECT_EQ(ReadWholeFile(dir / name), "new");
    }
    EXPECT_FALSE(fs::is_symlink(dir.path() / "link"));
    EXPECT_EQ(ReadWholeFile(dir / "elsewhere"), "kept");
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"t", "link", "elsewhere"}));
}

TEST_P(TemporaryFileKinds, AbortAndAFailedCommitLeaveNothing)
{
    TempDir dir;
    Folder folder(dir.path());
    fs::create_directories(dir.path() / "sub/inner");
    CTemporaryFile t;
    ASSERT_EQ(t.Create(folder.fd(), CTemporaryFile::PrefixFor("sub")), 0);
    Write(t, "new");
    EXPECT_NE(t.Commit("sub", true), 0) << "a non-empty folder is never replaced";
    EXPECT_TRUE(fs::is_directory(dir.path() / "sub"));
    t.Abort();
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"sub"});

    // A file made and abandoned is removed as well.
    ASSERT_EQ(t.Create(folder.fd(), CTemporaryFile::PrefixFor("x")), 0);
    t.Abort();
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"sub"});
}

TEST_P(TemporaryFileKinds, CreateReportsAFolderThatCannotTakeFiles)
{
    TempDir dir;
    fs::create_directories(dir.path() / "gone");
    Folder gone(dir.path() / "gone");
    fs::remove(dir.path() / "gone");
    CTemporaryFile t;
    const int err = t.Create(gone.fd(), CTemporaryFile::PrefixFor("t"));
    EXPECT_TRUE(err == ENOENT || err == EPERM) << err;  // the kernel refuses O_TMPFILE there with EPERM
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(t.Create(-1, CTemporaryFile::PrefixFor("t")), EBADF);
    EXPECT_EQ(t.Commit("t", true), EBADF);
}

TEST(TemporaryFile, StaleSweepTakesOnlyDeadWritersRegularFiles)
{
    TempDir dir;
    Folder folder(dir.path());
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    const std::string prefix = CTemporaryFile::PrefixFor("v.brl");
    const std::string dead = prefix + std::to_string(child) + "-abcdef";
    const std::string live = prefix + std::to_string(::getpid()) + "-abcdef";
    const std::string deadFolder = prefix + std::to_string(child) + "-folder";
    const std::string other = CTemporaryFile::PrefixFor("w.brl") + std::to_string(child) + "-abcdef";
    for (const std::string& name : {dead, live, other, std::string("v.brl")})
        WriteWholeFile(dir / name, "x");
    fs::create_directory(dir.path() / deadFolder);

    EXPECT_EQ(CTemporaryFile::RemoveStale(folder.fd(), prefix), 1);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{live, other, deadFolder, "v.brl"}));
}

TEST(TemporaryFile, PrefixFitsAFileNameAndNeverCutsACharacter)
{
    const std::string marker = CTemporaryFile::kMarker;
    const std::string longAscii(300, 'a');
    std::string longUtf8;
    for (int i = 0; i < 150; ++i)
        longUtf8 += "\xC3\xA9";  // é
    for (const std::string& base : {std::string("v.brl"), longAscii, longUtf8}) {
        const std::string prefix = CTemporaryFile::PrefixFor(base);
        SCOPED_TRACE(prefix);
        EXPECT_EQ(prefix.front(), '.');
        EXPECT_EQ(prefix.substr(prefix.size() - marker.size()), marker);
        const std::string kept = prefix.substr(1, prefix.size() - 1 - marker.size());
        EXPECT_EQ(base.rfind(kept, 0), 0u);
        EXPECT_LE(prefix.size() + 10 + 1 + 6, 255u);  // with a process id and a unique suffix
        EXPECT_NE(static_cast<unsigned char>(base[kept.size()]) & 0xC0, 0x80u) << "cut inside a character";
    }
    EXPECT_EQ(CTemporaryFile::PrefixFor("v.brl"), ".v.brl" + marker);
}

// The umask the program starts with decides new files' modes, and nothing calls umask() at run
// time (it is process-wide: setting it to read it races with threads that create files).
TEST(TemporaryFile, StartUmaskIsHonouredWithoutCallingUmaskLater)
{
    TempDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(027);
        ::execl(BRELLIK_UMASK_PROBE, BRELLIK_UMASK_PROBE, dir.path().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: umask() was called at run time; other: the probe failed";
    for (const char* name : {"saved", "output"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
    EXPECT_EQ(
        AfxDefaultFileMode(), 0666 & ~[] {
            const mode_t now = ::umask(0);  // this test's own process: safe here, one thread
            ::umask(now);
            return now;
        }());
}

}  // namespace
