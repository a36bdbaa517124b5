// brellik-cli's inputs: closed standard descriptors, password lines from every source under one
// rule set, and the code pages a password may be converted to.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// How the child's standard descriptors are set up: stdin from a descriptor of the test (or
// /dev/null), stdout and stderr to files unless closed.
struct Stdio {
    int in = -1;
    bool closeOut = false;
    bool closeErr = false;
};

constexpr const char* kPassword = "correct horse 7";

class CliInputTest : public ::testing::Test {
protected:
    void SetUp() override { Write("pw", std::string(kPassword) + "\n"); }

    Result Run(const std::vector<std::string>& args, const Stdio& stdio = {})
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdio.in >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdio.in, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string out = io / "out";
        const std::string err = io / "err";
        if (stdio.closeOut)
            posix_spawn_file_actions_addclose(&actions, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (stdio.closeErr)
            posix_spawn_file_actions_addclose(&actions, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);  // no terminal to wait on
        std::vector<std::string> all{BRELLIK_CLI_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        fs::remove(io / "out");
        fs::remove(io / "err");
        Result r;
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, BRELLIK_CLI_PATH, &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc != 0)
            return r;
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0) {
        }
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        if (fs::exists(io / "out"))
            r.out = ReadWholeFile(io / "out");
        if (fs::exists(io / "err"))
            r.err = ReadWholeFile(io / "err");
        return r;
    }
    Result WithPassword(std::vector<std::string> args, const Stdio& stdio = {})
    {
        args.insert(args.end(), {"--password-file", "pw"});
        return Run(args, stdio);
    }
    void Write(const std::string& name, const std::string& bytes) { WriteWholeFile(dir / name, bytes); }
    std::string Read(const std::string& name) { return ReadWholeFile(dir / name); }

    TempDir dir;
    TempDir io;
};

// A vault opened for writing must never become descriptor 1 or 2: the error text of a failed
// change would be written into it.
TEST_F(CliInputTest, ClosedStandardDescriptorsNeverReceiveAVault)
{
    Write("a.txt", "alpha");
    Write("b.txt", std::string(5000, 'b'));
    Write("new", "another one\n");
    Write("wrong", "not it\n");
    for (const char* format : {"classic", "strong"}) {
        SCOPED_TRACE(format);
        const std::string vault = std::string(format) + ".brl";
        std::vector<std::string> create{"add", vault, "a.txt", "b.txt", "-q"};
        if (std::string(format) == "strong")
            create.push_back("--strong");
        ASSERT_EQ(WithPassword(create).status, 0);
        const std::string before = Read(vault);
        for (const Stdio closed : {Stdio{-1, false, true}, Stdio{-1, true, false}, Stdio{-1, true, true}}) {
            SCOPED_TRACE(std::string(closed.closeOut ? "stdout " : "") + (closed.closeErr ? "stderr" : ""));
            EXPECT_EQ(WithPassword({"delete", vault, "typo"}, closed).status, 1);
            EXPECT_EQ(WithPassword({"add", vault, "missing", "also-missing"}, closed).status, 1);
            EXPECT_EQ(Run({"passwd", vault, "--new-password-file", "new", "--password-file", "wrong"}, closed).status,
                      3);
            EXPECT_TRUE(Read(vault) == before) << "the vault changed";
            const Result extract = WithPassword({"extract", vault, "a.txt", "-o", "-"}, closed);
            EXPECT_EQ(extract.status, 0) << extract.err;
            if (!closed.closeOut) {
                EXPECT_EQ(extract.out, "alpha");
            }
            EXPECT_TRUE(Read(vault) == before) << "the vault changed";
        }
        // A change that succeeds with both closed leaves a vault that opens.
        ASSERT_EQ(WithPassword({"passwd", vault, "--new-password-file", "new", "-q"}, {-1, true, true}).status, 0);
        EXPECT_EQ(Run({"verify", vault, "--password-file", "new"}).status, 0);
    }
}

// Every source of a password takes its line under the same rules; none reads on without end.
TEST_F(CliInputTest, EveryPasswordSourceKeepsTheSameRules)
{
    const std::size_t limit = 64 * 1024;
    struct Case {
        const char* what;
        std::string bytes;  // the input; empty with device set
        const char* device;
        const char* password;  // what the vault is keyed with, or nullptr when refused
        const char* said;      // why it is refused
    };
    const std::string exact(limit, 'x');
    const Case cases[] = {
        {"LF", std::string(kPassword) + "\nsecond\n", nullptr, kPassword, nullptr},
        {"CRLF", std::string(kPassword) + "\r\nsecond\n", nullptr, kPassword, nullptr},
        {"no line end", kPassword, nullptr, kPassword, nullptr},
        // The line is taken, and then the key's own limit refuses it.
        {"exactly the limit", exact + "\n", nullptr, nullptr, "at most 987 bytes"},
        {"exactly the limit, no line end", exact, nullptr, nullptr, "at most 987 bytes"},
        {"NUL", std::string("secret\0one\n", 11), nullptr, nullptr, "holds a NUL byte"},
        {"limit + 1", exact + "x\n", nullptr, nullptr, "too long: a password line may have at most 65536"},
        {"limit + 1, no line end", exact + "x", nullptr, nullptr, "too long: a password line may have at most 65536"},
        {"CRLF past the limit", exact + "\r\n", nullptr, nullptr, "too long: a password line may have at most 65536"},
        {"/dev/zero", "", "/dev/zero", nullptr, "too long: a password line may have at most 65536"},
    };
    Write("f", "data");
    Write("other", "other password\n");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input = c.device != nullptr ? std::string(c.device) : "in" + std::to_string(++n);
        if (c.device == nullptr)
            Write(input, c.bytes);
        const std::string vault = "v" + std::to_string(n) + ".brl";
        // --password-file, --password-stdin and --new-password-file.
        const Result fromFile = Run({"add", vault + "f", "f", "-q", "--password-file", input});
        const int in = ::open(std::string(dir / input).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(in, 0);
        const Result fromStdin = Run({"add", vault + "s", "f", "-q", "--password-stdin"}, {in, false, false});
        ::close(in);
        // The device cases share one vault, which holds f after the first.
        ASSERT_EQ(Run({"add", vault + "p", "f", "-q", "--skip-existing", "--password-file", "other"}).status, 0);
        const std::string before = Read(vault + "p");
        const Result passwd =
            Run({"passwd", vault + "p", "-q", "--password-file", "other", "--new-password-file", input});
        for (const Result* r : {&fromFile, &fromStdin, &passwd}) {
            if (c.password != nullptr) {
                EXPECT_EQ(r->status, 0) << r->err;
            } else {
                EXPECT_EQ(r->status, 1);
                EXPECT_NE(r->err.find(c.said), std::string::npos) << r->err;
            }
        }
        if (c.password == nullptr) {
            EXPECT_FALSE(fs::exists(dir / (vault + "f")));
            EXPECT_FALSE(fs::exists(dir / (vault + "s")));
            EXPECT_TRUE(Read(vault + "p") == before) << "refused, yet the vault changed";
            continue;
        }
        Write("keyed", std::string(c.password) + "\n");
        for (const std::string& made : {vault + "f", vault + "s", vault + "p"})
            EXPECT_EQ(Run({"verify", made, "--password-file", "keyed"}).status, 0) << made;
    }
}

// A strong vault keyed with the whole line, NUL included, could never be opened again; a
// classic one would be keyed with the part before the NUL.
TEST_F(CliInputTest, PasswdRefusesANewPasswordWithANul)
{
    Write("f", "data");
    Write("nul", std::string("new\0tail\n", 9));
    Write("cut", "new\n");
    for (const char* format : {"classic", "strong"}) {
        SCOPED_TRACE(format);
        const std::string vault = std::string(format) + ".brl";
        std::vector<std::string> create{"add", vault, "f", "-q"};
        if (std::string(format) == "strong")
            create.push_back("--strong");
        ASSERT_EQ(WithPassword(create).status, 0);
        const std::string before = Read(vault);
        const Result r = WithPassword({"passwd", vault, "--new-password-file", "nul", "-q"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("The password holds a NUL byte"), std::string::npos) << r.err;
        EXPECT_TRUE(Read(vault) == before);
        EXPECT_EQ(WithPassword({"verify", vault}).status, 0);
        EXPECT_EQ(Run({"verify", vault, "--password-file", "cut"}).status, 3);
    }
}

// What follows the password line on standard input stays there for the next reader.
TEST_F(CliInputTest, StandardInputIsReadNoFurtherThanThePasswordLine)
{
    Write("f", "data");
    ASSERT_EQ(WithPassword({"add", "v.brl", "f", "-q"}).status, 0);
    const std::string rest = "what the next reader wants\n";
    const std::string text = std::string(kPassword) + "\n" + rest;

    Write("in", text);
    const int file = ::open(std::string(dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    EXPECT_EQ(Run({"list", "v.brl", "--password-stdin"}, {file, false, false}).status, 0);
    EXPECT_EQ(::lseek(file, 0, SEEK_CUR), static_cast<off_t>(std::string(kPassword).size() + 1));
    ::close(file);

    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    ASSERT_EQ(::write(pipeFds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(pipeFds[1]);
    const Result r = Run({"list", "v.brl", "--password-stdin"}, {pipeFds[0], false, false});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string left(200, '\0');
    const ssize_t got = ::read(pipeFds[0], left.data(), left.size());
    ::close(pipeFds[0]);
    EXPECT_EQ(left.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), rest);
}

TEST_F(CliInputTest, CodePagesAreTheWindowsOnesThatHoldNoNul)
{
    Write("f", "data");
    Write("de", "p\xC3\xA4ssword\n");
    Write("p", "p\n");
    for (const char* refused : {"UTF-16LE", "UTF-16", "UTF-32", "UCS-2", "UTF-8", "ISO-8859-1", "SHIFT_JIS"}) {
        const Result r = Run({"add", "x.brl", "f", "--codepage", refused, "--password-file", "de"});
        EXPECT_EQ(r.status, 2) << refused;
        EXPECT_NE(r.err.find("--codepage takes a Windows code page (CP1250 to CP1258, CP874, CP932, CP936, CP949, "
                             "CP950), not '" +
                             std::string(refused) + "'"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(dir / "x.brl"));
    }
    // The code page's bytes key a new vault; the typed form opens it, a cut one never does.
    for (const char* page : {"CP1252", "windows-1252", "1252"}) {
        SCOPED_TRACE(page);
        fs::remove(dir / "de.brl");
        ASSERT_EQ(Run({"add", "de.brl", "f", "-q", "--codepage", page, "--password-file", "de"}).status, 0);
        EXPECT_EQ(Run({"verify", "de.brl", "--codepage", page, "--password-file", "de"}).status, 0);
        EXPECT_EQ(Run({"verify", "de.brl", "--codepage", page, "--password-file", "p"}).status, 3);
    }
}

}  // namespace

// While it waits for a password, and from then on, the program could write no core file and
// no other process of its user could read its memory.
TEST_F(CliInputTest, TheProgramIsNeverDumpable)
{
    int in[2] = {-1, -1};
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    // /proc shows a process that is not dumpable as root's: run as another user than root, the
    // two differ.
    const bool asRoot = ::getuid() == 0;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(in[0], 0);
        rlimit core{};
        (void)::getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        (void)::setrlimit(RLIMIT_CORE, &core);
        if (asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(127);
        if (::chdir("/") != 0)
            ::_exit(127);
        ::execl(BRELLIK_CLI_PATH, BRELLIK_CLI_PATH, "list", "none.brl", "--password-stdin",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto started = [&] {
        // The name changes at the exec, which makes the process dumpable again.
        std::ifstream stat(proc + "/stat");
        std::string line;
        return std::getline(stat, line) && line.find("(brellik-cli-te") != std::string::npos;
    };
    const auto coreLimit = [&] {
        std::ifstream limits(proc + "/limits");
        std::string line;
        while (std::getline(limits, line))
            if (line.rfind("Max core file size", 0) == 0)
                return line.substr(std::string("Max core file size").size());
        return std::string();
    };
    const auto ownedByRoot = [&] {
        struct stat st {};
        return ::stat((proc + "/status").c_str(), &st) == 0 && st.st_uid == 0;
    };
    const auto noCore = [&] {
        std::istringstream fields(coreLimit());
        std::string soft;
        return fields >> soft && soft == "0";
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(started() && ownedByRoot() && noCore()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(started());
    EXPECT_TRUE(ownedByRoot()) << "the program is dumpable";
    EXPECT_TRUE(noCore()) << "core file size:" << coreLimit();
    ::close(in[1]);  // no password: the program ends
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 127);
}
