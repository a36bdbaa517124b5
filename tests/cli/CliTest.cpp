// End-to-end tests of brellik-cli: each runs the built program in its own session, without a
// controlling terminal, and looks at its exit status, its output and the files it leaves.
#include "StateHome.h"
#include "TempDir.h"
#include "VaultTestKit.h"
#include <brellik/BrellikProviders.h>

#include <MemoryFile.h>
#include <RollbackRecord.h>
#include <strong/StrongVaultFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <spawn.h>
#include <sys/resource.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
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

// A resource limit the child runs under, as `ulimit` would set it.
struct Limit {
    int resource;
    rlim_t soft;
};

// Runs program (found on PATH unless it holds a '/') with args in cwd, stdin fed from text.
// setsid leaves the child without a controlling terminal, so nothing can wait for a person.
Result Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
             const std::string& stdinText, const std::vector<Limit>& limits = {})
{
    const TempDir io;
    WriteWholeFile(io / "in", stdinText);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (io / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    Result r;
    pid_t pid = 0;
    // The child inherits the limits; this process holds them only while it starts the child.
    std::vector<std::pair<int, rlimit>> saved;
    for (const Limit& l : limits) {
        rlimit now{};
        ::getrlimit(l.resource, &now);
        saved.emplace_back(l.resource, now);
        rlimit low = now;
        low.rlim_cur = l.soft;
        ::setrlimit(l.resource, &low);
    }
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    for (const auto& [resource, was] : saved)
        ::setrlimit(resource, &was);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return r;
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = ReadWholeFile(io / "out");
    r.err = ReadWholeFile(io / "err");
    return r;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Bytes(std::size_t n, unsigned seed)
{
    std::string s(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

std::string RoundUp16(std::string s)
{
    s.resize((s.size() + 15) / 16 * 16, '\0');
    return s;
}

constexpr const char* kPassword = "correct horse 7";

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stateHome.emplace(stateDir.path().string());
        WriteWholeFile(dir / "pw", std::string(kPassword) + "\n");
        WriteWholeFile(dir / "wrong", "not it\n");
    }

    // Runs brellik-cli in the scratch directory.
    Result Cli(const std::vector<std::string>& args, const std::string& stdinText = "",
               const std::vector<Limit>& limits = {})
    {
        return Spawn(BRELLIK_CLI_PATH, args, dir.path().string(), stdinText, limits);
    }
    // The same with the right password, given after the operands.
    Result WithPassword(std::vector<std::string> args)
    {
        args.push_back("--password-file");
        args.push_back("pw");
        return Cli(args);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        fs::create_directories(fs::path(dir / name).parent_path());
        WriteWholeFile(dir / name, bytes);
    }
    std::string Read(const std::string& name) { return ReadWholeFile(dir / name); }

    // Docs/a.txt, Docs/Sub/b.bin, the empty Docs/Empty and top.txt, added as v.brl.
    void MakeSampleVault()
    {
        Write("Docs/a.txt", "hello");
        Write("Docs/Sub/b.bin", Bytes(5000, 1));
        fs::create_directories(dir / "Docs/Empty");
        Write("top.txt", "top\n");
        const Result r = WithPassword({"add", "v.brl", "Docs", "top.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    TempDir dir;
    // Each test keeps its own rollback record, apart from the files it looks at: the vaults it
    // opens tell nothing to another.
    TempDir stateDir;
    std::optional<ScopedStateHome> stateHome;
};

// Every error the program prints is one line that starts with its name.
void ExpectErrorLines(const Result& r)
{
    ASSERT_FALSE(r.err.empty());
    for (const std::string& line : Lines(r.err))
        EXPECT_EQ(line.rfind("brellik-cli: ", 0), 0u) << line;
}

TEST_F(CliTest, AddThenListShowsEveryRecordInAlignedColumns)
{
    MakeSampleVault();
    const Result r = WithPassword({"list", "v.brl"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    std::set<std::tuple<std::string, std::string, std::string>> rows;
    std::set<std::size_t> nameColumns;
    const std::regex row(R"(^ *(\d+) +(\d+) +(\S+) +(\S+)$)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, row)) << lines[i];
        EXPECT_EQ(m[1].str(), std::to_string(i));
        rows.insert({m[2].str(), m[3].str(), m[4].str()});
        nameColumns.insert(static_cast<std::size_t>(m.position(4)));
    }
    EXPECT_EQ(rows, (std::set<std::tuple<std::string, std::string, std::string>>{
                        {"5", "Docs", "a.txt"}, {"5000", "Docs/Sub", "b.bin"}, {"4", "/", "top.txt"}}));
    EXPECT_EQ(nameColumns.size(), 1u) << r.out;
    // Each PATH is its own add at the root, in order: top.txt comes after the whole tree.
    EXPECT_NE(lines.back().find("top.txt"), std::string::npos);

    // Adding to a vault that exists keeps what it holds and appends.
    Write("later.txt", "later");
    ASSERT_EQ(WithPassword({"add", "v.brl", "later.txt"}).status, 0);
    const std::vector<std::string> after = Lines(WithPassword({"list", "v.brl"}).out);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 3), lines);
    EXPECT_NE(after.back().find("later.txt"), std::string::npos);
    EXPECT_EQ(WithPassword({"verify", "v.brl"}).status, 0);
    ASSERT_EQ(WithPassword({"extract", "v.brl", "Docs/a.txt", "-o", "a.out"}).status, 0);
    EXPECT_EQ(Read("a.out"), "hello");
}

TEST_F(CliTest, ListJsonGivesBothTablesWithFolderIndexes)
{
    MakeSampleVault();
    const Result r = WithPassword({"list", "--json", "v.brl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"version\": 3, \"format\": \"classic\", \"folders\": [", 0), 0u) << r.out;
    EXPECT_NE(
        r.out.find("{\"index\": 0, \"name\": \"Docs\", \"path\": \"Docs\", \"stored_path\": \"Docs\", \"parent\": -1}"),
        std::string::npos);
    EXPECT_NE(r.out.find("{\"index\": 2, \"name\": \"top.txt\", \"size\": 4, \"folder\": -1, \"path\": \"top.txt\"}"),
              std::string::npos);
    std::smatch sub, bin;
    ASSERT_TRUE(std::regex_search(
        r.out, sub,
        std::regex(
            R"re(\{"index": (\d), "name": "Sub", "path": "Docs/Sub", "stored_path": "Docs\\\\Sub", "parent": 0\})re")))
        << r.out;
    ASSERT_TRUE(std::regex_search(
        r.out, bin, std::regex(R"re("name": "b.bin", "size": 5000, "folder": (\d), "path": "Docs/Sub/b.bin"\})re")))
        << r.out;
    EXPECT_EQ(sub[1].str(), bin[1].str());
    EXPECT_NE(
        r.out.find("\"name\": \"Empty\", \"path\": \"Docs/Empty\", \"stored_path\": \"Docs\\\\Empty\", \"parent\": 0}"),
        std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - 3), "]}\n");
}

TEST_F(CliTest, ListJsonEscapesNamesThatAreNotPlainText)
{
    Write(std::string("q\"\x01\xff \xc3\xa9\\.txt"), "x");
    ASSERT_EQ(WithPassword({"add", "v.brl", std::string("q\"\x01\xff \xc3\xa9\\.txt")}).status, 1)
        << "a backslash cannot be stored in a name";
    Write(std::string("q\"\x01\xff \xc3\xa9\t.txt"), "x");
    const Result add = WithPassword({"add", "v.brl", std::string("q\"\x01\xff \xc3\xa9\t.txt")});
    ASSERT_EQ(add.status, 0) << add.err;
    const Result r = WithPassword({"list", "v.brl", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The host name is not UTF-8, so it was stored with its bytes as they were, and a reader
    // takes such a name as Windows-1252 text: 0xFF is y with diaeresis, C3 A9 two letters.
    EXPECT_NE(r.out.find("\"name\": \"q\\\"\\u0001\xc3\xbf \xc3\x83\xc2\xa9\\t.txt\""), std::string::npos) << r.out;
}

TEST_F(CliTest, ExtractFindsAnEntryByIndexOrStoredPath)
{
    MakeSampleVault();
    const std::string b = Read("Docs/Sub/b.bin");
    const Result list = WithPassword({"list", "v.brl"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(list.out, m, std::regex(R"(^ *(\d+) +5000 )", std::regex::multiline)));
    for (const std::string& entry :
         {m[1].str(), std::string("Docs/Sub/b.bin"), std::string("Docs\\Sub\\b.bin"), std::string("/Docs/Sub/b.bin")}) {
        SCOPED_TRACE(entry);
        fs::remove(dir / "out.bin");
        const Result r = WithPassword({"extract", "v.brl", entry, "-o", "out.bin"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Read("out.bin"), b);
    }
    // An existing folder as DEST receives the file under its stored name.
    fs::create_directories(dir / "into");
    ASSERT_EQ(WithPassword({"extract", "v.brl", "top.txt", "--output=into"}).status, 0);
    EXPECT_EQ(Read("into/top.txt"), "top\n");

    for (const char* missing : {"7", "Docs/nothing.txt", "Sub/b.bin"}) {
        const Result r = WithPassword({"extract", "v.brl", missing, "-o", "x"});
        EXPECT_EQ(r.status, 1) << missing;
        EXPECT_NE(r.err.find("brellik-cli: v.brl: no file"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "x"));
    }
}

TEST_F(CliTest, ExtractAllIntoTheVaultFolderOrStraightIntoDir)
{
    MakeSampleVault();
    fs::create_directories(dir / "out");
    Result r = WithPassword({"extract-all", "v.brl", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read("out/v/Docs/a.txt"), "hello");
    EXPECT_EQ(Read("out/v/Docs/Sub/b.bin"), Read("Docs/Sub/b.bin"));
    EXPECT_EQ(Read("out/v/top.txt"), "top\n");
    EXPECT_TRUE(fs::is_directory(dir / "out/v/Docs/Empty"));

    fs::create_directories(dir / "flat");
    r = WithPassword({"extract-all", "--no-vault-folder", "v.brl", "flat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read("flat/Docs/a.txt"), "hello");
    EXPECT_EQ(Read("flat/top.txt"), "top\n");
    EXPECT_FALSE(fs::exists(dir / "flat/v"));

    r = WithPassword({"extract-all", "v.brl", "no-such-dir"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("brellik-cli: no-such-dir: "), std::string::npos) << r.err;
}

TEST_F(CliTest, ExtractAllOverExistingFilesFollowsTheConflictMode)
{
    MakeSampleVault();
    fs::create_directories(dir / "out");
    ASSERT_EQ(WithPassword({"extract-all", "v.brl", "out"}).status, 0);

    struct Case {
        const char* flag;
        int status;
        const char* topAfter;
    };
    for (const Case& c :
         {Case{"--skip-existing", 0, "changed"}, Case{"--overwrite", 0, "top\n"}, Case{nullptr, 1, "changed"}}) {
        SCOPED_TRACE(c.flag ? c.flag : "no flag");
        Write("out/v/top.txt", "changed");
        fs::remove(dir / "out/v/Docs/a.txt");
        std::vector<std::string> args{"extract-all", "v.brl", "out"};
        if (c.flag)
            args.push_back(c.flag);
        const Result r = WithPassword(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(Read("out/v/top.txt"), c.topAfter);
        EXPECT_EQ(Read("out/v/Docs/a.txt"), "hello") << "a file that is not there is always extracted";
        if (c.flag == nullptr) {
            ExpectErrorLines(r);
            EXPECT_NE(r.err.find("brellik-cli: out/v/top.txt: already exists"), std::string::npos) << r.err;
        }
    }
}

TEST_F(CliTest, DeleteResolvesEveryEntryFirstAndKeepsTheRestIntact)
{
    for (const char* name : {"a", "b", "c", "d"})
        Write(name, Bytes(100 + static_cast<std::size_t>(name[0]), static_cast<unsigned>(name[0])));
    ASSERT_EQ(WithPassword({"add", "v.brl", "a", "b", "c", "d"}).status, 0);

    // An unknown entry anywhere in the list deletes nothing.
    Result r = WithPassword({"delete", "v.brl", "a", "zzz"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(WithPassword({"list", "v.brl"}).out).size(), 4u);

    r = WithPassword({"delete", "v.brl", "2", "a", "c"});  // c is index 2 again: deleted once
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(WithPassword({"list", "v.brl"}).out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" b"), std::string::npos);
    EXPECT_NE(lines[1].find(" d"), std::string::npos);
    ASSERT_EQ(WithPassword({"extract", "v.brl", "d", "-o", "d.out"}).status, 0);
    EXPECT_EQ(Read("d.out"), Read("d"));
    EXPECT_EQ(WithPassword({"verify", "v.brl"}).status, 0);
}

// A vault that may only be read is refused by add and delete before a password is wanted:
// the wrong one given here would otherwise end in "Invalid File Signature".
TEST_F(CliTest, ChangesToAReadOnlyVaultAreRefusedBeforeThePassword)
{
    MakeSampleVault();
    const std::string before = Read("v.brl");
    fs::permissions(dir / "v.brl", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", "v.brl", "top.txt"}, std::vector<std::string>{"delete", "v.brl", "0"}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> line = args;
        line.insert(line.end(), {"--password-file", "wrong"});
        const Result r = Cli(line);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("The vault v.brl is open read-only: "), std::string::npos) << r.err;
        ExpectErrorLines(r);
    }
    EXPECT_EQ(Read("v.brl"), before);
    EXPECT_EQ(WithPassword({"list", "v.brl"}).status, 0);  // reading still works
}
TEST_F(CliTest, SeveralOperandsMakeTheVaultThatOneCallPerOperandMakes)
{
    Write("a", Bytes(3000, 1));
    Write("Docs/in.txt", "in");
    Write("b", Bytes(20, 2));
    ASSERT_EQ(WithPassword({"add", "together.brl", "a", "Docs", "b"}).status, 0);
    for (const char* item : {"a", "Docs", "b"})
        ASSERT_EQ(WithPassword({"add", "single.brl", item}).status, 0);
    EXPECT_TRUE(Read("together.brl") == Read("single.brl"));

    ASSERT_EQ(WithPassword({"delete", "together.brl", "0", "2"}).status, 0);
    ASSERT_EQ(WithPassword({"delete", "single.brl", "2"}).status, 0);
    ASSERT_EQ(WithPassword({"delete", "single.brl", "0"}).status, 0);
    EXPECT_TRUE(Read("together.brl") == Read("single.brl"));
    EXPECT_EQ(Lines(WithPassword({"list", "together.brl"}).out).size(), 1u);
}

// A one-file vault of a 5000-byte file, and where its content block lies.
class VerifyTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        Write("f", Bytes(5000, 9));
        ASSERT_EQ(WithPassword({"add", "v.brl", "f"}).status, 0);
        vault = Read("v.brl");
        blockStart = vault.size() - 64 - 5008;
    }
    std::string vault;
    std::size_t blockStart = 0;
};

TEST_F(VerifyTest, SoundVaultIsOk)
{
    const Result r = WithPassword({"verify", "v.brl"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "v.brl: OK (1 files, 0 folders)\n");
}

TEST_F(VerifyTest, DamageIsFoundAndReportedAsStatusThree)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto flip = [&](std::size_t at) {
        std::string s = vault;
        s[at] = static_cast<char>(s[at] ^ 0x40);
        return s;
    };
    const std::vector<Case> cases{
        {"last cipher block of the content", flip(blockStart + 5000)},
        {"block before it, landing in the zero fill", flip(blockStart + 4976 + 12)},
        {"trailer", flip(vault.size() - 30)},
        {"record area", flip(20)},
        {"one byte cut off", vault.substr(0, vault.size() - 1)},
        {"trailer cut off", vault.substr(0, vault.size() - 64)},
        {"a block's worth cut from the content", vault.substr(0, blockStart) + vault.substr(blockStart + 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("d.brl", c.bytes);
        const Result r = WithPassword({"verify", "d.brl"});
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        ExpectErrorLines(r);
        EXPECT_NE(r.err.find("brellik-cli: d.brl: "), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliTest, HashMatchesCoreutilsAcrossBlockBoundaries)
{
    std::vector<std::string> names;
    const std::size_t lengths[] = {0,   1,     55,    56,    63,    64,    65,    111,        112,         127,  128,
                                   129, 10240, 10295, 10304, 10351, 10368, 20480, 20480 + 55, 20480 + 128, 30720};
    for (std::size_t n : lengths) {
        names.push_back(std::to_string(n));
        names.back().insert(0, 1, 'h');
        Write(names.back(), Bytes(n, static_cast<unsigned>(n)));
    }
    names.push_back("back\\slash");
    Write(names.back(), "odd name");
    for (const char* tool : {"sha1sum", "sha512sum"}) {
        SCOPED_TRACE(tool);
        std::vector<std::string> args{"hash"};
        if (std::string(tool) == "sha512sum")
            args.push_back("--sha512");
        args.insert(args.end(), names.begin(), names.end());
        const Result ours = Cli(args);
        const Result theirs = Spawn(tool, names, dir.path().string(), "");
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(ours.out, theirs.out);
        Write("sums", ours.out);
        EXPECT_EQ(Spawn(tool, {"-c", "--quiet", "sums"}, dir.path().string(), "").status, 0);
    }
    const Result missing = Cli({"hash", "h1", "absent"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(Lines(missing.out).size(), 1u);
    EXPECT_NE(missing.err.find("brellik-cli: absent: "), std::string::npos);
}

TEST_F(CliTest, HashReadsStandardInputForADash)
{
    Write("f", "abc");
    const Result r = Cli({"hash", "-", "f", "-"}, "abc");
    EXPECT_EQ(r.status, 0) << r.err;
    // The second dash finds standard input at its end: the digest of nothing.
    EXPECT_EQ(r.out, "a9993e364706816aba3e25717850c26c9cd0d89d  -\n"
                     "a9993e364706816aba3e25717850c26c9cd0d89d  f\n"
                     "da39a3ee5e6b4b0d3255bfef95601890afd80709  -\n");
}

TEST_F(CliTest, HashTextFormIsTheWordsInUpperCaseWithoutLeadingZeros)
{
    Write("abc", "abc");
    Write("big", Bytes(20480 + 111, 3));
    for (const char* flag : {"--sha1", "--sha512"}) {
        const bool wide = std::string(flag) == "--sha512";
        for (const char* file : {"abc", "big"}) {
            SCOPED_TRACE(std::string(flag) + " " + file);
            const Result hex = Cli({"hash", flag, file});
            const Result text = Cli({"hash", file, flag, "--text-form"});
            ASSERT_EQ(text.status, 0);
            std::string expected;
            const std::size_t word = wide ? 16 : 8;
            for (std::size_t i = 0; i < hex.out.find(' '); i += word) {
                std::string w = hex.out.substr(i, word);
                std::transform(w.begin(), w.end(), w.begin(), ::toupper);
                const std::size_t nz = w.find_first_not_of('0');
                if (i != 0)
                    expected += '-';
                expected += nz == std::string::npos ? std::string("0") : w.substr(nz);
            }
            EXPECT_EQ(text.out, expected + "  " + file + "\n");
        }
    }
}

TEST_F(CliTest, EncryptRoundsUpAndDecryptGivesContentWithZeroFill)
{
    for (std::size_t n : {0u, 1u, 16u, 4096u, 4097u, 10001u}) {
        SCOPED_TRACE(n);
        const std::string content = Bytes(n, static_cast<unsigned>(n) + 5);
        Write("plain", content);
        ASSERT_EQ(WithPassword({"encrypt", "plain", "--overwrite"}).status, 0);
        const std::string enc = Read("plain.Enc");
        EXPECT_EQ(enc.size(), (n + 15) / 16 * 16);
        if (n >= 16) {
            EXPECT_NE(enc.substr(0, 16), content.substr(0, 16));
        }
        ASSERT_EQ(WithPassword({"encrypt", "plain", "--overwrite"}).status, 0);
        EXPECT_EQ(Read("plain.Enc"), enc) << "the chain always starts at the password's vector";

        ASSERT_EQ(WithPassword({"decrypt", "plain.Enc", "--overwrite"}).status, 0);
        EXPECT_EQ(Read("plain.Enc.Dec"), RoundUp16(content));
    }
    // There is nothing to check a single file's password against: the output is just noise,
    // so a good existing output is kept unless --overwrite says otherwise.
    const std::string good = Read("plain.Enc.Dec");
    const Result kept = Cli({"decrypt", "plain.Enc", "--password-file", "wrong"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("plain.Enc.Dec: already exists; give --overwrite to replace it"), std::string::npos)
        << kept.err;
    EXPECT_EQ(Read("plain.Enc.Dec"), good);
    ASSERT_EQ(Cli({"decrypt", "plain.Enc", "-o", "noise", "--password-file", "wrong"}).status, 0);
    EXPECT_EQ(Read("noise").size(), 10016u);
    EXPECT_NE(Read("noise"), RoundUp16(Read("plain")));

    const Result missing = WithPassword({"encrypt", "absent"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(fs::exists(dir / "absent.Enc"));
}

TEST_F(CliTest, FilesThatAreNoVaultForThisPasswordGiveStatusThree)
{
    MakeSampleVault();
    Result r = Cli({"list", "v.brl", "--password-file", "wrong"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "brellik-cli: v.brl: Invalid File Signature\n");
    EXPECT_EQ(r.out, "");

    Write("noise.brl", Bytes(500, 4));
    r = WithPassword({"list", "noise.brl"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "brellik-cli: noise.brl: Invalid File Signature\n");

    // Catalogue plaintexts encrypted as one chain from the vector, which is what a record
    // area is: a newer format version, and a record that runs past the end.
    std::string header(64, '\0');
    header[0] = '\x09', header[1] = '\x07', header[3] = '\x20';
    std::string newer = header + std::string(16, '\0');
    newer[4] = 4;
    Write("newer", newer);
    std::string cut = header +
                      std::string("\x01\x00\x03"
                                  "abc",
                                  6) +
                      std::string(10, '\0');
    cut[4] = 3;
    Write("cut", cut);
    ASSERT_EQ(WithPassword({"encrypt", "newer"}).status, 0);
    ASSERT_EQ(WithPassword({"encrypt", "cut"}).status, 0);
    r = WithPassword({"list", "newer.Enc"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "brellik-cli: newer.Enc: File is saved with Newer version.\n");
    r = WithPassword({"list", "cut.Enc"});
    EXPECT_EQ(r.status, 3);
    ExpectErrorLines(r);
    EXPECT_NE(r.err.find("cut.Enc"), std::string::npos);
    EXPECT_EQ(r.err.find("Invalid File Signature"), std::string::npos) << "damage is not a wrong password";
}

TEST_F(CliTest, PasswordsComeFromAFileOrStdinAndNeverFromNowhere)
{
    Write("f", "data");
    Write("crlf", std::string(kPassword) + "\r\nsecond line\n");
    Result r = Cli({"add", "--password-stdin", "v.brl", "f"}, std::string(kPassword) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Cli({"list", "v.brl", "--password-file", "crlf"}).status, 0);
    EXPECT_EQ(Cli({"--password-file", "pw", "list", "v.brl"}).status, 0) << "options before the command";

    r = Cli({"list", "v.brl"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--password-file"), std::string::npos);
    r = Cli({"list", "v.brl", "--password-file", "absent"});
    EXPECT_EQ(r.status, 2);
    ExpectErrorLines(r);

    for (const Result& any : {Cli({"list", "v.brl", "--password-stdin"}, std::string(kPassword) + "\n"),
                              Cli({"verify", "v.brl", "--password-file", "wrong"})}) {
        EXPECT_EQ(any.out.find(kPassword), std::string::npos);
        EXPECT_EQ(any.err.find(kPassword), std::string::npos);
    }
}

TEST_F(CliTest, PasswordsThatWouldBeCutOrProtectNothingAreRefused)
{
    Write("f", "data");
    Write("nul", std::string("secret\0one\n", 11));
    Write("empty", "");
    Write("newline", "\n");
    struct Case {
        std::vector<std::string> source;
        std::string stdinText;
        const char* said;
    };
    const Case cases[] = {
        {{"--password-file", "nul"}, "", "The password holds a NUL byte"},
        {{"--password-stdin"}, std::string("secret\0one\n", 11), "The password holds a NUL byte"},
        {{"--password-file", "empty"}, "", "an empty password protects nothing"},
        {{"--password-file", "/dev/null"}, "", "an empty password protects nothing"},
        {{"--password-file", "newline"}, "", "an empty password protects nothing"},
        {{"--password-stdin"}, "\n", "an empty password protects nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.back() + " " + c.said);
        for (std::vector<std::string> args :
             {std::vector<std::string>{"add", "v.brl", "f"}, std::vector<std::string>{"encrypt", "f"}}) {
            args.insert(args.end(), c.source.begin(), c.source.end());
            const Result r = Cli(args, c.stdinText);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            ExpectErrorLines(r);
        }
        EXPECT_FALSE(fs::exists(dir / "v.brl"));
        EXPECT_FALSE(fs::exists(dir / "f.Enc"));
    }
}

TEST_F(CliTest, ExtractToStandardOutput)
{
    MakeSampleVault();
    const Result r = WithPassword({"extract", "v.brl", "Docs/Sub/b.bin", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Bytes(5000, 1));
}

TEST_F(CliTest, NamesWithControlCharactersNeverReachTheTerminalRaw)
{
    // A name that would paint the screen red and forge a line of its own.
    const std::string evil = "a\x1b[31m\nbrellik-cli: forged";
    Write(evil, "x");
    ASSERT_EQ(WithPassword({"add", "v.brl", evil}).status, 0);
    fs::create_directories(dir / "out");
    WriteWholeFile(dir / ("out/" + evil), "old");
    fs::create_directories(dir / "fifo");
    ASSERT_EQ(::mkfifo((dir / ("fifo/" + evil)).c_str(), 0600), 0);

    const Result results[] = {
        WithPassword({"list", "v.brl"}),
        WithPassword({"extract-all", "v.brl", "out", "--no-vault-folder"}),  // the question, without a terminal
        WithPassword({"extract", "v.brl", "0", "-o", "fifo"}),               // refused: a FIFO
        WithPassword({"extract", "v.brl", "0", "-o", "fifo/" + evil}),
        WithPassword({"add", "v.brl", evil + "-absent"}),
        WithPassword({"verify", evil}),
    };
    for (const Result& r : results) {
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("\nbrellik-cli: forged"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("\nbrellik-cli: forged"), std::string::npos) << r.err;
    }
    EXPECT_NE(results[0].out.find("a\\x1B[31m\\x0Abrellik-cli: forged"), std::string::npos) << results[0].out;
    for (std::size_t i = 1; i < std::size(results); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(results[i].status, 0);
        ExpectErrorLines(results[i]);
        EXPECT_NE(results[i].err.find("a\\x1B[31m\\x0Abrellik-cli: forged"), std::string::npos) << results[i].err;
    }
    EXPECT_EQ(ReadWholeFile(dir / ("out/" + evil)), "old");
}

TEST_F(CliTest, ListingsAndErrorLinesEscapeC1AndBidirectionalControls)
{
    const std::string csi = "a\xc2\x9b"
                            "31m.txt";                     // U+009B, CSI
    const std::string rlo = "invoice\xe2\x80\xaetxt.exe";  // U+202E turns what follows around
    const std::string lri = "b\xe2\x81\xa6.txt";           // U+2066
    WriteVault(dir / "t.brl", kPassword, 3, {{csi, "x", -1, false}, {rlo, "y", -1, true}, {lri, "z", 0, false}},
               {{"f\xc2\x85", -1, "f\xc2\x85", false}});
    const Result text = WithPassword({"list", "t.brl"});
    const Result json = WithPassword({"list", "t.brl", "--json"});
    const Result error = WithPassword({"verify", "gone\xe2\x80\xae.brl"});
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(json.status, 0) << json.err;
    for (const std::string& out : {text.out, json.out, error.err}) {
        for (const std::string raw : {"\xc2\x9b", "\xc2\x85", "\xe2\x80\xae", "\xe2\x81\xa6"})
            EXPECT_EQ(out.find(raw), std::string::npos) << out;
    }
    EXPECT_NE(text.out.find("  a\\u009B31m.txt\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  invoice\\u202Etxt.exe\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("f\\u0085  b\\u2066.txt\n"), std::string::npos) << text.out;
    EXPECT_NE(json.out.find("\"name\": \"a\\u009b31m.txt\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"name\": \"invoice\\u202etxt.exe\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"name\": \"b\\u2066.txt\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"path\": \"f\\u0085\""), std::string::npos) << json.out;
    EXPECT_NE(error.err.find("brellik-cli: gone\\u202E.brl: "), std::string::npos) << error.err;
}

TEST_F(CliTest, AnEmptyStoredNameKeepsItsLineInTheReport)
{
    WriteVault(dir / "e.brl", kPassword, 3, {{"", "x"}, {"..", "y"}, {"ok.txt", "z"}}, {});
    fs::create_directories(dir / "out");
    const Result r = WithPassword({"extract-all", "e.brl", "out", "--no-vault-folder"});
    EXPECT_NE(r.status, 0);
    ExpectErrorLines(r);
    const std::string heading = "These entries were left out because their names are not safe to write here: ";
    EXPECT_NE(r.err.find(heading + "\\0\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(heading + "..\n"), std::string::npos) << r.err;
    EXPECT_EQ(Read("out/ok.txt"), "z");
    const Result list = WithPassword({"list", "e.brl"});
    EXPECT_NE(list.out.find("  /  \\0\n"), std::string::npos) << list.out;
}

TEST_F(CliTest, DeepFoldersListAndExtractWithTheirOwnPaths)
{
    // Files alternate between a deep folder and a shallow one, so no path is kept from the
    // file before; version 2 puts the deep path together from a chain of 300 folders, version
    // 3 stores it in one folder record.
    const int depth = 300;
    std::string stored = "d", shown = "d";
    for (int i = 1; i < depth; ++i) {
        stored += "\\d";
        shown += "/d";
    }
    for (const DWORD version : {2u, 3u}) {
        SCOPED_TRACE(version);
        std::vector<LegacyFolder> folders;
        int deep = 0;
        if (version == 2) {
            for (int i = 0; i < depth; ++i)
                folders.push_back({"d", i - 1, "", false});
            deep = depth - 1;
        } else {
            folders.push_back({"d", -1, stored, false});
        }
        folders.push_back({"s", 0, version == 2 ? "" : "d\\s", false});
        const int shallow = static_cast<int>(folders.size()) - 1;
        std::vector<LegacyFile> files;
        for (int i = 0; i < 6; ++i)
            files.push_back({"f" + std::to_string(i), "c" + std::to_string(i), i % 2 == 0 ? deep : shallow, false});
        const std::string vault = "deep" + std::to_string(version) + ".brl";
        WriteVault(dir / vault, kPassword, version, files, folders);

        const Result list = WithPassword({"list", vault});
        ASSERT_EQ(list.status, 0) << list.err;
        const std::vector<std::string> lines = Lines(list.out);
        ASSERT_EQ(lines.size(), 6u) << list.out;
        for (int i = 0; i < 6; ++i) {
            const std::string folder = i % 2 == 0 ? shown : "d/s";
            const std::string tail =
                "  " + folder + std::string(shown.size() - folder.size(), ' ') + "  f" + std::to_string(i);
            EXPECT_EQ(
                lines[static_cast<std::size_t>(i)].substr(lines[static_cast<std::size_t>(i)].size() - tail.size()),
                tail);
        }
        const Result json = WithPassword({"list", vault, "--json"});
        EXPECT_NE(
            json.out.find("\"stored_path\": \"" + std::regex_replace(stored, std::regex(R"(\\)"), R"(\\)") + "\""),
            std::string::npos);
        // The path as the text listing shows it, for the folder and for a file in it.
        EXPECT_NE(json.out.find("\"path\": \"" + shown + "\""), std::string::npos) << json.out;
        EXPECT_NE(json.out.find("\"path\": \"" + shown + "/f4\"}"), std::string::npos) << json.out;

        const fs::path out = dir / ("out" + std::to_string(version));
        fs::create_directories(out);
        const Result all = WithPassword({"extract-all", vault, out.string(), "--no-vault-folder"});
        ASSERT_EQ(all.status, 0) << all.err;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(ReadWholeFile(out / (i % 2 == 0 ? shown : "d/s") / ("f" + std::to_string(i))),
                      "c" + std::to_string(i));
        const Result one = WithPassword({"extract", vault, shown + "/f4", "-o", "f4.out"});
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(Read("f4.out"), "c4");
    }
}

TEST_F(CliTest, EncryptAndDecryptWriteWhereToldAndKeepWhatExists)
{
    Write("plain", "some plain text");
    ASSERT_EQ(WithPassword({"encrypt", "plain", "-o", "sealed"}).status, 0);
    EXPECT_FALSE(fs::exists(dir / "plain.Enc"));
    ASSERT_EQ(WithPassword({"decrypt", "sealed", "-o", "opened"}).status, 0);
    EXPECT_EQ(Read("opened"), RoundUp16("some plain text"));

    // Kept unless --overwrite; never onto the input or a FIFO.
    Write("sealed", "keep me");
    Result r = WithPassword({"encrypt", "plain", "-o", "sealed"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Read("sealed"), "keep me");
    ASSERT_EQ(WithPassword({"encrypt", "plain", "-o", "sealed", "--overwrite"}).status, 0);
    EXPECT_EQ(Read("sealed").size(), 16u);
    r = WithPassword({"encrypt", "plain", "-o", "plain", "--overwrite"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is the file being read"), std::string::npos) << r.err;
    EXPECT_EQ(Read("plain"), "some plain text");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    r = WithPassword({"decrypt", "sealed", "-o", "pipe", "--overwrite"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_NE(WithPassword({"encrypt", "--help"}).out.find("wrong password"), std::string::npos);
    EXPECT_NE(WithPassword({"decrypt", "--help"}).out.find("wrong password"), std::string::npos);
}

TEST_F(CliTest, UsageErrorsGiveStatusTwo)
{
    MakeSampleVault();
    const std::vector<std::vector<std::string>> lines{
        {},
        {"frobnicate", "v.brl"},
        {"list"},
        {"list", "v.brl", "extra", "--password-file", "pw"},
        {"list", "v.brl", "--bogus", "--password-file", "pw"},
        {"list", "v.brl", "--overwrite", "--password-file", "pw"},
        {"extract", "v.brl", "0", "--password-file", "pw"},
        {"extract", "v.brl", "0", "-o"},
        {"extract-all", "v.brl", ".", "--overwrite", "--skip-existing", "--password-file", "pw"},
        {"hash", "--sha1", "--sha512", "pw"},
        {"hash"},
        {"add", "v.brl", "--password-file", "pw"},
        {"list", "v.brl", "--password-file", "pw", "--password-stdin"},
        {"--json"},
        {"encrypt", "pw", "-o", "-", "--password-file", "pw"},
        {"decrypt", "pw", "-o", "-", "--password-file", "pw"},
    };
    for (const auto& args : lines) {
        std::string shown;
        for (const std::string& a : args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const Result r = Cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_FALSE(fs::exists(dir / "-"));
}

TEST_F(CliTest, OptionErrorsKeepTheirMessagesAndStatus)
{
    Write("pw", "secret\n");
    const std::string more = " (see brellik-cli --help)\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"list", "v.brl", "--bogus"}, 2, "brellik-cli: unrecognised option '--bogus'" + more},
        {{"list", "--bogus=3", "v.brl"}, 2, "brellik-cli: unrecognised option '--bogus'" + more},
        {{"list", "v.brl", "-qx"}, 2, "brellik-cli: unrecognised option '-x'" + more},
        {{"list", "-5", "v.brl"}, 2, "brellik-cli: unrecognised option '-5'" + more},
        {{"list", "v.brl", "--password-file"}, 2, "brellik-cli: option '--password-file' needs a value" + more},
        {{"extract", "v.brl", "0", "-qo"}, 2, "brellik-cli: option '-o' needs a value" + more},
        {{"list", "--json=1", "v.brl"}, 2, "brellik-cli: option '--json' takes no value" + more},
        {{"frobnicate", "v.brl"}, 2, "brellik-cli: unknown command 'frobnicate'" + more},
        {{"list", "v.brl", "--codepage", "CP1"},
         2,
         "brellik-cli: list: --codepage takes a Windows code page (CP1250 to CP1258, CP874, CP932, CP936, CP949, "
         "CP950), not 'CP1'" +
             more},
        {{"list", "v.brl", "--overwrite"}, 2, "brellik-cli: list: option '--overwrite' does not apply" + more},
        {{"--json"}, 2, "brellik-cli: option '--json' needs a command" + more},
        // "--output=" is the empty value, not the next word.
        {{"extract", "v.brl", "0", "--output=", "--password-file", "pw"},
         2,
         "brellik-cli: extract: missing -o DEST (see brellik-cli extract --help)\n"},
        // After "--" a word is an operand however it looks.
        {{"hash", "--", "--sha1"}, 1, "brellik-cli: --sha1: No such file or directory\n"},
        {{"hash", "pw", "--", "-5"}, 1, "brellik-cli: -5: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(CliTest, FailuresGiveStatusOneAndNameTheFile)
{
    Write("f", "data");
    Result r = WithPassword({"list", "absent.brl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "brellik-cli: absent.brl: No such file or directory\n");

    // The paths that exist are added; the one that does not is reported.
    Write("g", "more");
    r = WithPassword({"add", "v.brl", "f", "nothing-here", "g"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "brellik-cli: nothing-here: No such file or directory\n");
    EXPECT_EQ(Lines(WithPassword({"list", "v.brl"}).out).size(), 2u);
}

TEST_F(CliTest, FileSizeLimitFailsTheSaveWithAMessageAndKeepsTheVault)
{
    // Under `ulimit -f` a write past the limit fails (EFBIG) like a full disk, for either format;
    // no signal ends the program without a word.
    Write("small", "small");
    Write("big", Bytes(300000, 5));
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "strong" : "classic");
        const std::string vault = strong ? "s.brl" : "c.brl";
        std::vector<std::string> first{"add", vault, "small", "--password-file", "pw"};
        if (strong)
            first.push_back("--strong");
        ASSERT_EQ(Cli(first).status, 0);
        const std::string before = Read(vault);
        const Result r = Cli({"add", vault, "big", "--password-file", "pw"}, "", {{RLIMIT_FSIZE, 100 * 1024}});
        EXPECT_EQ(r.status, 1) << r.err;
        ExpectErrorLines(r);
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_EQ(Read(vault), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), strong ? 6 : 5)
            << "nothing left beside the vault";
    }
}

TEST_F(CliTest, DoubleDashEndsTheOptions)
{
    Write("--json", "looks like an option");
    ASSERT_EQ(Cli({"add", "--password-file", "pw", "v.brl", "--", "--json"}).status, 0);
    const Result r = Cli({"--password-file", "pw", "list", "--", "v.brl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("20  /  --json"), std::string::npos) << r.out;
    EXPECT_EQ(Cli({"extract", "v.brl", "-o", "copy", "--password-file", "pw", "--", "--json"}).status, 0);
    EXPECT_EQ(Read("copy"), "looks like an option");
}

TEST_F(CliTest, EveryLevelHasHelp)
{
    for (const char* command :
         {"list", "add", "extract", "extract-all", "delete", "verify", "passwd", "hash", "encrypt", "decrypt"}) {
        SCOPED_TRACE(command);
        const Result r = Cli({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("Usage: brellik-cli ") + command + " ", 0), 0u) << r.out;
    }
    const Result top = Cli({"--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("extract-all"), std::string::npos);
    const Result version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_search(version.out, std::regex(R"(^brellik-cli \d+\.\d+\.\d+\n)")));
    const CBrellikProviders cores = BrellikCryptoProviders();
    EXPECT_NE(version.out.find(std::string("\ncipher core: ") + cores.cipher + "\nSHA-1 core: " + cores.sha1 +
                               "\nSHA-512 core: " + cores.sha512 + "\n"),
              std::string::npos)
        << version.out;
}

}  // namespace

namespace {

TEST_F(CliTest, StrongVaultsAreCreatedOnlyNewAndListReportTheFormat)
{
    Write("a.bin", Bytes(70000, 3));
    Write("top.txt", "top\n");
    ASSERT_EQ(WithPassword({"add", "s.brl", "a.bin", "top.txt", "--strong", "-q"}).status, 0);
    ASSERT_EQ(WithPassword({"add", "c.brl", "top.txt", "-q"}).status, 0);
    for (const auto& [vault, format] : {std::pair{"s.brl", "\"version\": 5, \"format\": \"strong\""},
                                        std::pair{"c.brl", "\"version\": 3, \"format\": \"classic\""}}) {
        const Result r = WithPassword({"list", vault, "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(std::string("{") + format, 0), 0u) << r.out;
    }
    const std::string before = Read("c.brl");
    const Result refused = WithPassword({"add", "c.brl", "a.bin", "--strong"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--strong only creates a new vault"), std::string::npos) << refused.err;
    EXPECT_TRUE(Read("c.brl") == before);

    const Result wrong = Cli({"verify", "s.brl", "--password-file", "wrong"});
    EXPECT_EQ(wrong.status, 3);
    EXPECT_NE(wrong.err.find("Invalid File Signature"), std::string::npos) << wrong.err;
    EXPECT_EQ(WithPassword({"verify", "s.brl"}).status, 0);
    ASSERT_EQ(WithPassword({"extract", "s.brl", "a.bin", "-o", "back.bin", "-q"}).status, 0);
    EXPECT_TRUE(Read("back.bin") == Read("a.bin"));

    // A changed byte inside a file: verify and extraction refuse it, and nothing is written.
    std::string damaged = Read("s.brl");
    damaged[damaged.size() / 2] ^= 1;
    Write("d.brl", damaged);
    const Result verify = WithPassword({"verify", "d.brl"});
    EXPECT_EQ(verify.status, 3);
    EXPECT_NE(verify.err.find("a.bin is damaged"), std::string::npos) << verify.err;
    EXPECT_NE(WithPassword({"extract", "d.brl", "a.bin", "-o", "bad.bin", "-q"}).status, 0);
    EXPECT_FALSE(fs::exists(dir / "bad.bin"));
}

// The password hash costs a strong vault's header records.
CStrongKdfParams StoredCosts(const std::string& path)
{
    MemoryFile file(ReadWholeFile(path));
    CStrongVaultImage image;
    EXPECT_EQ(ReadStrongHeader(file, image), StrongStatus::ok) << path;
    return image.m_header.m_kdf;
}

TEST_F(CliTest, TheInstalledProgramHashesAtTheFormatsCostsAndOpensCheapVaults)
{
    // The other tests run the test build of the program, whose strong vaults have the least
    // costs; the installed program makes new keys at the format's own and opens either kind.
    const auto installed = [this](std::vector<std::string> args) {
        args.insert(args.end(), {"--password-file", "pw", "-q"});
        return Spawn(BRELLIK_INSTALLED_CLI_PATH, args, dir.path().string(), "");
    };
    const auto costs = [](const CStrongKdfParams& p) { return std::pair{p.m_nOpsLimit, p.m_nMemKiB}; };
    Write("a.txt", "a");
    ASSERT_EQ(WithPassword({"add", "cheap.brl", "a.txt", "--strong", "-q"}).status, 0);
    EXPECT_EQ(costs(StoredCosts(dir / "cheap.brl")), std::pair(kStrongMinOpsLimit, kStrongMinMemKiB));
    const Result opened = installed({"extract", "cheap.brl", "a.txt", "-o", "back.txt"});
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(Read("back.txt"), "a");
    EXPECT_NE(opened.err.find("lower costs"), std::string::npos) << "cheap costs are told: " << opened.err;

    const Result made = installed({"add", "real.brl", "a.txt", "--strong"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(costs(StoredCosts(dir / "real.brl")), costs(kStrongDefaultKdf));
    EXPECT_EQ(WithPassword({"list", "real.brl"}).status, 0);
    // A new password from the installed program is hashed at the format's costs too.
    WriteWholeFile(dir / "new", "the new one\n");
    const Result changed = installed({"passwd", "cheap.brl", "--new-password-file", "new"});
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(costs(StoredCosts(dir / "cheap.brl")), costs(kStrongDefaultKdf));
}

TEST_F(CliTest, PasswdChangesOrConvertsAndTheOldPasswordNoLongerOpens)
{
    Write("a.bin", Bytes(70000, 4));
    WriteWholeFile(dir / "new", "the new one\n");
    const struct {
        const char* what;
        std::vector<std::string> create;
        std::vector<std::string> passwd;
        const char* format;
    } cases[] = {
        {"classic", {}, {}, "classic"},
        {"classic to strong", {}, {"--strong"}, "strong"},
        {"strong", {"--strong"}, {}, "strong"},
        {"strong with a new vault key", {"--strong"}, {"--rekey"}, "strong"},
        {"classic with --rekey", {}, {"--rekey"}, "classic"},
    };
    std::map<int, std::string> before;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string vault = "p" + std::to_string(++n) + ".brl";
        std::vector<std::string> create{"add", vault, "a.bin", "-q"};
        create.insert(create.end(), c.create.begin(), c.create.end());
        ASSERT_EQ(WithPassword(create).status, 0);
        before[n] = Read(vault);
        std::vector<std::string> passwd{"passwd", vault, "--new-password-file", "new", "-q"};
        passwd.insert(passwd.end(), c.passwd.begin(), c.passwd.end());
        const Result changed = WithPassword(passwd);
        ASSERT_EQ(changed.status, 0) << changed.err;

        EXPECT_EQ(WithPassword({"list", vault}).status, 3);
        const Result list = Cli({"list", vault, "--json", "--password-file", "new"});
        EXPECT_NE(list.out.find(std::string("\"format\": \"") + c.format + "\""), std::string::npos) << list.out;
        ASSERT_EQ(Cli({"extract", vault, "a.bin", "-o", "out" + std::to_string(n), "--password-file", "new"}).status,
                  0);
        EXPECT_TRUE(Read("out" + std::to_string(n)) == Read("a.bin"));
    }
    // A strong vault keeps its blocks through a plain change and seals them anew with --rekey;
    // the header from before put on the rekeyed file opens it under the old password no more.
    const auto tail = [](const std::string& bytes) { return bytes.substr(bytes.size() - 1000); };
    EXPECT_TRUE(tail(Read("p3.brl")) == tail(before[3]));
    EXPECT_FALSE(tail(Read("p4.brl")) == tail(before[4]));
    Write("spliced.brl", before[4].substr(0, kStrongContentStart) + Read("p4.brl").substr(kStrongContentStart));
    EXPECT_EQ(WithPassword({"list", "spliced.brl"}).status, 3);
    // Wrong old password: status 3, and the vault is left as it was.
    const std::string unchanged = Read("p1.brl");
    EXPECT_EQ(WithPassword({"passwd", "p1.brl", "--new-password-file", "new"}).status, 3);
    EXPECT_TRUE(Read("p1.brl") == unchanged);
}

TEST_F(CliTest, AnOlderStrongVaultWarnsVerifyExitsThreeAndAcceptOlderTakesItAsCurrent)
{
    const ScopedStateHome home(dir / "alice");
    Write("a.txt", "a");
    ASSERT_EQ(WithPassword({"add", "v.brl", "a.txt", "--strong", "-q"}).status, 0);
    MemoryFile file(Read("v.brl"));
    CStrongVaultImage image;
    ASSERT_EQ(ReadStrongHeader(file, image), StrongStatus::ok);
    VaultIdentity id{};
    std::copy(std::begin(image.m_header.m_vaultId), std::end(image.m_header.m_vaultId), id.begin());
    CRollbackRecord alice(dir / "alice/brellik");
    const std::optional<std::uint64_t> saved = alice.Highest(id);
    ASSERT_TRUE(saved.has_value()) << "the save that made it is recorded";
    ASSERT_EQ(WithPassword({"verify", "v.brl"}).status, 0);

    // A later state was seen: reading it warns, verify fails it.
    ASSERT_TRUE(alice.Raise(id, *saved + 4));
    const Result list = WithPassword({"list", "v.brl"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("a.txt"), std::string::npos);
    EXPECT_NE(list.err.find("warning: The vault v.brl is older than a state of it"), std::string::npos) << list.err;
    const Result verify = WithPassword({"verify", "v.brl"});
    EXPECT_EQ(verify.status, 3);
    EXPECT_NE(verify.err.find("older state"), std::string::npos) << verify.err;
    EXPECT_EQ(verify.out.find("OK"), std::string::npos);
    EXPECT_EQ(alice.Highest(id), *saved + 4);

    // Another user's record knows nothing of it.
    home.Use(dir / "bob");
    const Result other = WithPassword({"verify", "v.brl"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.err, "");

    // Accepted, the state is the current one from then on.
    home.Use(dir / "alice");
    const Result accepted = WithPassword({"verify", "v.brl", "--accept-older"});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_EQ(accepted.err, "");
    EXPECT_EQ(alice.Highest(id), *saved);
    const Result after = WithPassword({"verify", "v.brl"});
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.err, "");

    // The copy from before a save, put back, is noticed by the counter the save raised.
    const std::string copy = Read("v.brl");
    Write("b.txt", "b");
    ASSERT_EQ(WithPassword({"add", "v.brl", "b.txt", "-q"}).status, 0);
    EXPECT_EQ(WithPassword({"verify", "v.brl"}).status, 0);
    Write("v.brl", copy);
    const Result putBack = WithPassword({"verify", "v.brl"});
    EXPECT_EQ(putBack.status, 3);
    EXPECT_NE(putBack.err.find("older state"), std::string::npos) << putBack.err;
}

TEST_F(CliTest, CodePageOptionOpensListsAndExtractsAWindowsVault)
{
    // A Cyrillic Windows system's vault: names and password in CP1251.
    const std::string parol = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";
    WriteVault(dir / "ru.brl", "\xEF\xE0\xF0\xEE\xEB\xFC", 3, {{"\xCF\xF0\xE8\xE2\xE5\xF2.txt", "privet", -1, false}},
               {});
    WriteWholeFile(dir / "ru-pw", parol + "\n");

    const Result withoutPage = Cli({"list", "ru.brl", "--password-file", "ru-pw"});
    EXPECT_EQ(withoutPage.status, 3);
    EXPECT_NE(withoutPage.err.find("Invalid File Signature"), std::string::npos) << withoutPage.err;

    const Result list = Cli({"list", "ru.brl", "--codepage", "CP1251", "--password-file", "ru-pw"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find(privet), std::string::npos) << list.out;
    const Result json = Cli({"list", "ru.brl", "--json", "--codepage=CP1251", "--password-file", "ru-pw"});
    EXPECT_NE(json.out.find("\"name\": \"" + privet + "\""), std::string::npos) << json.out;
    const Result all =
        Cli({"extract-all", "ru.brl", ".", "--no-vault-folder", "--codepage", "CP1251", "--password-file", "ru-pw"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(Read(privet), "privet");

    // Windows-1252's unassigned 0x81 is the C1 control U+0081, which the list shows escaped.
    WriteVault(dir / "c1.brl", kPassword, 3, {{"cv\x81.txt", "c", -1, false}}, {});
    const Result c1 = WithPassword({"list", "c1.brl"});
    EXPECT_NE(c1.out.find(" cv\\u0081.txt\n"), std::string::npos) << c1.out;

    const Result unknown = Cli({"list", "ru.brl", "--codepage", "NO-SUCH-PAGE", "--password-file", "ru-pw"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("not 'NO-SUCH-PAGE'"), std::string::npos) << unknown.err;
}

TEST_F(CliTest, PasswordEncodingChoosesTheBytesOfAnEncFilesKey)
{
    Write("f.txt", "sixteen bytes...");
    WriteWholeFile(dir / "de-pw", "M\xC3\xBCller\n");
    const auto run = [&](const char* command, const char* encoding, const char* file) {
        // Each run makes its output again: an existing one is kept without --overwrite.
        std::vector<std::string> args{command, file, "--password-file", "de-pw", "--overwrite"};
        if (encoding != nullptr)
            args.insert(args.end(), {"--password-encoding", encoding});
        return Cli(args);
    };
    // The default and "codepage" take the Windows-1252 bytes; "utf-8" the typed ones.
    ASSERT_EQ(run("encrypt", nullptr, "f.txt").status, 0);
    EXPECT_EQ(DecryptRegion(Read("f.txt.Enc"), 0, 16, "M\xFCller"), "sixteen bytes...");
    ASSERT_EQ(run("encrypt", "codepage", "f.txt").status, 0);
    EXPECT_EQ(DecryptRegion(Read("f.txt.Enc"), 0, 16, "M\xFCller"), "sixteen bytes...");
    ASSERT_EQ(run("encrypt", "utf-8", "f.txt").status, 0);
    EXPECT_EQ(DecryptRegion(Read("f.txt.Enc"), 0, 16, "M\xC3\xBCller"), "sixteen bytes...");
    ASSERT_EQ(run("decrypt", "utf-8", "f.txt.Enc").status, 0);
    EXPECT_EQ(Read("f.txt.Enc.Dec"), "sixteen bytes...");

    const Result bad = run("encrypt", "latin1", "f.txt");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--password-encoding is utf-8 or codepage"), std::string::npos) << bad.err;
    EXPECT_EQ(Cli({"list", "x.brl", "--password-encoding", "utf-8"}).status, 2);
}

}  // namespace

namespace {

TEST_F(CliTest, NamesTooLongForTheFileSystemAreExtractedShorterWithANotice)
{
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "\xE6\x97\xA5";  // 300 bytes
    name += ".txt";
    WriteVault(dir / "long.brl", kPassword, 3, {{name, "long", -1, true}}, {});
    fs::create_directories(dir / "all");
    const Result all = WithPassword({"extract-all", "long.brl", "all", "--no-vault-folder"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.err.find("too long for the file system"), std::string::npos) << all.err;
    fs::create_directories(dir / "one");
    const Result one = WithPassword({"extract", "long.brl", "0", "-o", "one"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.err.find("too long for the file system"), std::string::npos) << one.err;
    for (const char* folder : {"all", "one"}) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / folder)) {
            names.push_back(entry.path().filename().string());
            EXPECT_EQ(ReadWholeFile(entry.path().string()), "long");
        }
        ASSERT_EQ(names.size(), 1u) << folder;
        EXPECT_LE(names[0].size(), 255u);
        EXPECT_EQ(names[0].rfind(name.substr(0, 240), 0), 0u);
    }
}

}  // namespace

// The exit status and the file each error line names come from what the command came to, never
// from the words of a message: a folder called "damaged" is a folder like any other.
TEST_F(CliTest, StatusAndSubjectFollowTheOutcome)
{
    MakeSampleVault();
    const std::string sound = Read("v.brl");
    Write("d.brl", sound.substr(0, sound.size() - 64));  // its trailer cut off
    fs::create_directories(dir / "damaged");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // the whole of stderr, or its start when it ends with '*'
    } cases[] = {
        {{"extract", "v.brl", "top.txt", "-o", "damaged/x.txt"}, 0, ""},
        {{"extract", "v.brl", "top.txt", "-o", "out/damaged/x.txt"},
         1,
         "brellik-cli: out/damaged/x.txt: No such file or directory\n"},
        {{"extract", "v.brl", "top.txt", "-o", "out/nowhere/x.txt"},
         1,
         "brellik-cli: out/nowhere/x.txt: No such file or directory\n"},
        {{"extract", "v.brl", "top.txt", "-o", "fifo"},
         1,
         "brellik-cli: fifo: is not a regular file (a FIFO, device or socket); it was not opened.\n"},
        {{"extract-all", "v.brl", "missing"}, 1, "brellik-cli: missing: No such file or directory\n"},
        {{"extract-all", "v.brl", "top.txt"}, 1, "brellik-cli: top.txt: not a folder\n"},
        {{"extract", "d.brl", "top.txt", "-o", "d.txt"}, 3, "brellik-cli: d.brl: *"},
        {{"extract-all", "d.brl", "damaged"}, 3, "brellik-cli: d.brl: *"},
        {{"extract", "v.brl", "top.txt", "-o", "w.txt", "--password-file", "wrong"},
         3,
         "brellik-cli: v.brl: Invalid File Signature\n"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--password-file") == args.end())
            args.insert(args.end(), {"--password-file", "pw"});
        const Result r = Cli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.err.empty() && c.err.back() == '*')
            EXPECT_EQ(r.err.rfind(c.err.substr(0, c.err.size() - 1), 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(Read("damaged/x.txt"), "top\n");
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// The document's refusals and failures outside extraction give their status by their kind and
// name what they are about: the vault, the file to add, or the output.
TEST_F(CliTest, DocumentOutcomesNameWhatTheyAreAbout)
{
    MakeSampleVault();
    fs::copy_file(dir / "v.brl", dir / "c.brl");
    ASSERT_EQ(::link((dir / "c.brl").c_str(), (dir / "h.brl").c_str()), 0);
    Write("new.txt", "new");
    Write("npw", "another one\n");
    fs::create_directories(dir / "box");
    // A link where the file goes is replaced itself; what it points to stays as it is.
    fs::create_symlink("../aim.txt", dir / "box/top.txt");
    fs::create_directories(dir / "fifobox");
    ASSERT_EQ(::mkfifo((dir / "fifobox/top.txt").c_str(), 0600), 0);
    fs::create_directories(dir / "outdir");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // the whole of stderr, or its start when it ends with '*'
    } cases[] = {
        {{"add", "v.brl", "missing.txt"}, 1, "brellik-cli: missing.txt: No such file or directory\n"},
        {{"add", "v.brl", "/"},
         1,
         "brellik-cli: /: The root of the file system cannot be added as a folder. Choose a folder inside it.\n"},
        {{"add", "c.brl", "new.txt"}, 1, "brellik-cli: c.brl: The vault c.brl has 2 names (hard links), *"},
        {{"delete", "v.brl", "nope.txt"}, 1, "brellik-cli: v.brl: no file nope.txt\n"},
        {{"passwd", "v.brl", "--password-file", "wrong", "--new-password-file", "npw"},
         3,
         "brellik-cli: v.brl: Invalid File Signature\n"},
        {{"extract", "v.brl", "top.txt", "-o", "box"}, 0, ""},
        {{"extract", "v.brl", "top.txt", "-o", "fifobox"},
         1,
         "brellik-cli: fifobox/top.txt: is not a regular file (a FIFO, device or socket); it was not opened.\n"},
        {{"encrypt", "new.txt", "-o", "outdir"}, 1, "brellik-cli: outdir: is a folder; nothing was written there.\n"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--password-file") == args.end())
            args.insert(args.end(), {"--password-file", "pw"});
        const Result r = Cli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.err.empty() && c.err.back() == '*')
            EXPECT_EQ(r.err.rfind(c.err.substr(0, c.err.size() - 1), 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(fs::is_symlink(dir / "box/top.txt"));
    EXPECT_EQ(Read("box/top.txt"), "top\n");
    EXPECT_FALSE(fs::exists(dir / "aim.txt"));
    EXPECT_EQ(Read("c.brl"), Read("v.brl"));  // the refused save changed nothing
    EXPECT_EQ(fs::directory_iterator(dir / "outdir"), fs::directory_iterator());
}

TEST_F(CliTest, AddOfANameTheVaultHoldsIsRefusedUnlessAnOptionDecides)
{
    Write("one/a.txt", "old");
    Write("two/a.txt", "new");
    Write("b.txt", "b");
    ASSERT_EQ(WithPassword({"add", "v.brl", "one/a.txt", "-q"}).status, 0);
    const std::string before = Read("v.brl");

    // Refused by default: status 1, the entry named, nothing added, not even b.txt.
    Result r = WithPassword({"add", "v.brl", "b.txt", "two/a.txt", "-q"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "brellik-cli: a.txt: is already in the vault; give --replace, --keep-both or "
                     "--skip-existing to decide\n");
    EXPECT_EQ(Read("v.brl"), before);

    struct Case {
        const char* option;
        std::vector<std::string> names;  // the list's name column, in order
        const char* content;             // what a.txt holds afterwards
    };
    const Case cases[] = {
        {"--skip-existing", {"a.txt"}, "old"},
        {"--keep-both", {"a.txt", "a (2).txt"}, "old"},
        {"--replace", {"a (2).txt", "a.txt"}, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        r = WithPassword({"add", "v.brl", "two/a.txt", c.option, "-q"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = Lines(WithPassword({"list", "v.brl"}).out);
        ASSERT_EQ(lines.size(), c.names.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].ends_with("  " + c.names[i])) << lines[i];
        const std::string out = std::string("out") + c.option;
        ASSERT_EQ(WithPassword({"extract", "v.brl", "a.txt", "-o", out}).status, 0);
        EXPECT_EQ(Read(out), c.content);
    }
    EXPECT_EQ(WithPassword({"add", "v.brl", "b.txt", "--replace", "--keep-both"}).status, 2);
}
