// Vaults made and changed by brellik-cli, opened by the reader written from the format document
// alone: every file's name, folder and bytes must come back as they went in.
#include "DocumentedReader.h"

#include <TempDir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The password as typed, and the line a password file holds for it: its CR before the LF is
// not part of the password.
const std::string kPassword = "P\xC3\xA4sswort 7";
const std::string kPasswordLine = kPassword + "\r\n";

// Runs brellik-cli in dir with the password in the file passwordFile there, in a session of its
// own without a terminal; shows its standard error when it fails.
void Cli(const std::string& dir, std::vector<std::string> args, const std::string& passwordFile = "pw")
{
    args.insert(args.begin(), {BRELLIK_CLI_PATH, "--password-file", passwordFile});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/cli.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[3] << ": " << ReadWholeFile(dir + "/cli.err");
}

// Every file of a vault by its place: the stored folder path, a backslash and the name.
std::map<std::string, std::string> Entries(const documented::Vault& vault)
{
    std::map<std::string, std::string> entries;
    for (const documented::File& file : vault.files) {
        const std::string place = file.folder < 0 ? file.name : vault.folders[file.folder].path + "\\" + file.name;
        EXPECT_TRUE(entries.emplace(place, file.bytes).second) << "twice: " << place;
    }
    return entries;
}

class DocumentedReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteWholeFile(m_dir / "pw", kPasswordLine);
        fs::create_directories(m_dir.path() / "Docs" / "Sub");
        fs::create_directories(m_dir.path() / "Docs" / "Empty folder");
        // Sizes around the 64 KiB chunk: empty, short, exactly one chunk, several with a short last.
        Put("notes.txt", Pattern(300, 1));
        Put("Docs/empty.bin", "");
        Put("Docs/Sub/chunk.bin", Pattern(65536, 2));
        Put("Docs/Sub/Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC.txt",
            Pattern(17, 3));
        Put("big.bin", Pattern(3 * 65536 + 5, 4));
        Put("late.txt", Pattern(1000, 5));
    }

    void Put(const std::string& path, const std::string& bytes)
    {
        WriteWholeFile(m_dir / path, bytes);
        m_expected[Stored(path)] = bytes;
    }

    static std::string Stored(std::string path)
    {
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

    std::map<std::string, std::string> Expect(const std::vector<std::string>& paths) const
    {
        std::map<std::string, std::string> expect;
        for (const auto& [place, bytes] : m_expected)
            for (const std::string& p : paths)
                if (place == Stored(p) || place.rfind(Stored(p) + "\\", 0) == 0)
                    expect[place] = bytes;
        return expect;
    }

    documented::Vault Read() const { return documented::ReadVault(ReadWholeFile(m_dir / "v.brl"), kPassword); }

    TempDir m_dir;
    std::map<std::string, std::string> m_expected;
};

TEST_F(DocumentedReaderTest, OpensAFreshVaultItsAppendingSavesAndADelete)
{
    const std::string dir = m_dir.path().string();
    Cli(dir, {"add", "v.brl", "notes.txt", "Docs", "--strong"});
    documented::Vault vault = Read();
    EXPECT_EQ(vault.version, 5u);
    EXPECT_EQ(Entries(vault), Expect({"notes.txt", "Docs"}));
    ASSERT_EQ(vault.folders.size(), 3u);
    EXPECT_EQ(vault.folders[0].path, "Docs");
    EXPECT_EQ(vault.folders[0].parent, -1);

    Cli(dir, {"add", "v.brl", "big.bin"});
    const std::string before = ReadWholeFile(m_dir / "v.brl");
    Cli(dir, {"add", "v.brl", "late.txt"});
    // An appending save leaves every byte of the state before it where it was.
    const std::string after = ReadWholeFile(m_dir / "v.brl");
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.compare(12288, before.size() - 12288, before, 12288), 0);
    const std::uint64_t counter = vault.saveCounter;
    vault = Read();
    EXPECT_EQ(vault.saveCounter, counter + 2);
    EXPECT_EQ(Entries(vault), Expect({"notes.txt", "Docs", "big.bin", "late.txt"}));

    Cli(dir, {"delete", "v.brl", "notes.txt", "Docs\\Sub\\chunk.bin"});
    vault = Read();
    EXPECT_EQ(vault.saveCounter, counter + 3);
    std::map<std::string, std::string> left = Expect({"Docs", "big.bin", "late.txt"});
    left.erase("Docs\\Sub\\chunk.bin");
    EXPECT_EQ(Entries(vault), left);
    EXPECT_EQ(vault.folders.size(), 3u);  // a folder emptied by a delete stays
}

TEST_F(DocumentedReaderTest, OtherPasswordBytesDoNotOpen)
{
    Cli(m_dir.path().string(), {"add", "v.brl", "notes.txt", "--strong"});
    const std::string bytes = ReadWholeFile(m_dir / "v.brl");
    EXPECT_EQ(Entries(documented::ReadVault(bytes, kPassword)), Expect({"notes.txt"}));
    // The line end is not part of the password, and no other encoding of it is tried.
    EXPECT_THROW(documented::ReadVault(bytes, kPassword + "\r"), std::runtime_error);
    EXPECT_THROW(documented::ReadVault(bytes, "P\xE4sswort 7"), std::runtime_error);
}

TEST_F(DocumentedReaderTest, OpensAVersion4VaultAndItsUpgrade)
{
    // Two root files under the password "pw", written by the version-4 writer.
    fs::copy_file(std::string(BRELLIK_TEST_DATA_DIR) + "/strong/version4.brl", m_dir / "v.brl");
    WriteWholeFile(m_dir / "pw4", "pw\n");
    const std::map<std::string, std::string> stored{{"alpha.txt", "alpha"}, {"bravo.txt", "bravo bravo"}};
    documented::Vault vault = documented::ReadVault(ReadWholeFile(m_dir / "v.brl"), "pw");
    EXPECT_EQ(vault.version, 4u);
    EXPECT_EQ(Entries(vault), stored);

    // Its next save writes version 5, the first save counted.
    Cli(m_dir.path().string(), {"add", "v.brl", "notes.txt"}, "pw4");
    vault = documented::ReadVault(ReadWholeFile(m_dir / "v.brl"), "pw");
    EXPECT_EQ(vault.version, 5u);
    EXPECT_EQ(vault.saveCounter, 1u);
    std::map<std::string, std::string> all = stored;
    all["notes.txt"] = m_expected["notes.txt"];
    EXPECT_EQ(Entries(vault), all);
}

}  // namespace
