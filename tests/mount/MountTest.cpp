// Real mounts of vaults made here, read through the kernel as any program reads them, and the
// mount's own reads of a vault's content at any offset.
#include "MountTestKit.h"
#include "OperationsFixture.h"
#include "VaultTestKit.h"

#include <OpenRecord.h>
#include <VaultContent.h>
#include <VaultMount.h>
#include <SafePath.h>
#include <strong/StrongFormat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBigSize = 5 * 65536 + 1234;

// Sizes around the classic cipher block and the strong chunk, a file of several chunks, folders.
const std::map<std::string, std::string>& Contents()
{
    static const std::map<std::string, std::string> contents{
        {"empty", ""},
        {"a15", Pattern(15, 2)},
        {"b16", Pattern(16, 3)},
        {"c4095", Pattern(4095, 4)},
        {"d65535", Pattern(65535, 5)},
        {"e65536", Pattern(65536, 6)},
        {"f65537", Pattern(65537, 7)},
        {"big", Pattern(kBigSize, 8)},
        {"sub/deeper/note.txt", "a note"},
        {"sub/two", Pattern(70000, 9)},
    };
    return contents;
}

class MountTest : public OperationsTest {
protected:
    void SetUp() override
    {
        CString why;
        if (!CVaultMount::Available(&why))
            GTEST_SKIP() << "FUSE mounts are not possible here (" << why.str() << "); the mount tests are skipped";
        fs::create_directories(dir.path() / "mnt");
        mnt = fs::canonical(dir.path() / "mnt").string();
    }
    void TearDown() override
    {
        mount.reset();
        if (!mnt.empty())
            ForceUnmount(mnt);
    }

    // A vault holding Contents() under its folder "src", in the strong format or the classic.
    std::string MakeVault(bool strong)
    {
        for (const auto& [name, bytes] : Contents())
            Source(name, bytes);
        std::string vault = Scratch(strong ? "strong.brl" : "classic.brl");
        CBrellikDoc maker;
        maker.SetStrongKdf({kStrongMinOpsLimit, kStrongMinMemKiB});
        StartVault(maker, vault);
        ui.strongFormat = strong;
        EXPECT_TRUE(maker.AddFiles({CString(Scratch("src"))}));
        EXPECT_EQ(maker.IsStrong(), strong);
        return vault;
    }

    void Mount(const std::string& vault)
    {
        OpenVault(reader, vault);
        mount = std::make_unique<CVaultMount>(reader);
        ASSERT_TRUE(mount->Valid()) << mount->Error().str();
        mount->SetLog([this](const std::string& line) {
            const std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(line);
        });
        mount->SetOnEnded([this] { ended = true; });
        ASSERT_TRUE(mount->Start(CString(mnt))) << mount->Error().str();
    }

    std::string In(const std::string& relative) const { return mnt + "/" + relative; }

    CBrellikDoc reader;
    std::unique_ptr<CVaultMount> mount;
    std::string mnt;
    std::mutex logMutex;
    std::vector<std::string> log;
    std::atomic<bool> ended{false};
};

class MountFormatTest : public MountTest, public ::testing::WithParamInterface<bool> {};

// Reads length bytes at offset, as many as there are.
std::string ReadAt(int fd, off_t offset, std::size_t length)
{
    std::string out(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, out.data() + done, length - done, offset + static_cast<off_t>(done));
        if (got < 0)
            return "<error " + std::to_string(errno) + ">";
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    out.resize(done);
    return out;
}

const std::vector<ULONGLONG> kEdgeOffsets{0, 15, 16, 17, 4095, 4096, 65535, 65536, 65537, kBigSize - 1, kBigSize};
const std::vector<std::size_t> kEdgeLengths{1, 16, 4097, 70000, 200000};

}  // namespace

TEST_P(MountFormatTest, ShowsTheTreeAndEveryByteAsExtractAllWritesThem)
{
    Mount(MakeVault(GetParam()));
    reader.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
    fs::create_directory(Scratch("out"));
    ASSERT_TRUE(reader.ExtractAll(Scratch("out").c_str(), FALSE));

    const std::set<std::string> tree = TreeOf(mnt);
    ASSERT_EQ(tree, TreeOf(Scratch("out")));
    EXPECT_EQ(tree.count("src/sub/deeper/note.txt"), 1u);
    for (const std::string& entry : tree) {
        if (entry.back() == '/')
            continue;
        EXPECT_EQ(ReadWholeFile(In(entry)), ReadWholeFile(Scratch("out/" + entry))) << entry;
    }
    EXPECT_EQ(ReadWholeFile(In("src/big")), Contents().at("big"));
}

TEST_P(MountFormatTest, EntriesAreReadOnlyWithExactSizesAndTheVaultsTime)
{
    const std::string vault = MakeVault(GetParam());
    Mount(vault);
    struct stat file {};
    ASSERT_EQ(::stat(vault.c_str(), &file), 0);
    ULONGLONG total = 0;
    for (const auto& e : fs::recursive_directory_iterator(mnt)) {
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0) << e.path();
        const std::string relative = fs::relative(e.path(), mnt).string();
        if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(st.st_mode & 07777, 0555u) << relative;
        } else {
            ASSERT_TRUE(S_ISREG(st.st_mode)) << relative;
            EXPECT_EQ(st.st_mode & 07777, 0444u) << relative;
            EXPECT_EQ(static_cast<std::size_t>(st.st_size), Contents().at(relative.substr(4)).size()) << relative;
            total += static_cast<ULONGLONG>(st.st_size);
        }
        EXPECT_EQ(st.st_mtim.tv_sec, file.st_mtim.tv_sec) << relative;
        EXPECT_EQ(st.st_mtim.tv_nsec, file.st_mtim.tv_nsec) << relative;
    }
    struct statvfs fsInfo {};
    ASSERT_EQ(::statvfs(mnt.c_str(), &fsInfo), 0);
    EXPECT_NE(fsInfo.f_flag & ST_RDONLY, 0u);
    EXPECT_EQ(fsInfo.f_namemax, 255u);
    EXPECT_GE(ULONGLONG(fsInfo.f_blocks) * fsInfo.f_frsize, total);
    EXPECT_EQ(fsInfo.f_bavail, 0u);
}

TEST_P(MountFormatTest, ReadsAtBlockAndChunkEdgesThroughTheKernel)
{
    Mount(MakeVault(GetParam()));
    const std::string& big = Contents().at("big");
    // Uncached, so each read reaches the mount at its own offset and length.
    int fd = ::open(In("src/big").c_str(), O_RDONLY | O_DIRECT);
    if (fd < 0)
        fd = ::open(In("src/big").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (const ULONGLONG offset : kEdgeOffsets)
        for (const std::size_t length : kEdgeLengths)
            EXPECT_EQ(ReadAt(fd, static_cast<off_t>(offset), length),
                      big.substr(std::min<std::size_t>(offset, big.size()), length))
                << "offset " << offset << ", length " << length;
    ::close(fd);
}

TEST_P(MountFormatTest, ReadsAnyRangeOfTheContentInAnyOrder)
{
    // The mount's reads below the kernel, whose page cache would round every offset.
    Mount(MakeVault(GetParam()));
    int index = -1;
    for (int i = 0; i < reader.m_files.GetSize(); ++i)
        if (reader.m_files[i].m_strName == "big")
            index = i;
    ASSERT_GE(index, 0);
    const std::string& big = Contents().at("big");
    COpenRecord record(reader.ShareStoredContent(), index, big.size());
    std::vector<BYTE> out;
    for (const ULONGLONG offset : kEdgeOffsets) {
        for (const std::size_t length : kEdgeLengths) {
            ASSERT_TRUE(record.Read(offset, length, out)) << offset << " " << length;
            EXPECT_EQ(std::string(out.begin(), out.end()),
                      big.substr(std::min<std::size_t>(offset, big.size()), length))
                << "offset " << offset << ", length " << length;
        }
    }
    // In order in odd steps: the cache and the pieces read ahead give the same bytes.
    std::string whole;
    for (ULONGLONG at = 0; at < big.size(); at += 5003) {
        ASSERT_TRUE(record.Read(at, 5003, out));
        whole.append(out.begin(), out.end());
    }
    EXPECT_EQ(whole, big);
}

TEST_P(MountFormatTest, OneOpenFileReadFromManyThreadsGivesEachTheRightBytes)
{
    // As the kernel's parallel reads of one file do: runs in order from several places, so reads
    // meet pieces that another read is decrypting, and the pieces each one leaves to read ahead.
    Mount(MakeVault(GetParam()));
    int index = -1;
    for (int i = 0; i < reader.m_files.GetSize(); ++i)
        if (reader.m_files[i].m_strName == "big")
            index = i;
    ASSERT_GE(index, 0);
    const std::string& big = Contents().at("big");
    COpenRecord record(reader.ShareStoredContent(), index, big.size());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            std::vector<BYTE> out;
            for (int run = 0; run < 20; ++run) {
                ULONGLONG at = random() % big.size();
                for (int step = 0; step < 6 && at < big.size(); ++step) {
                    const std::size_t length = 4096 + random() % 140000;
                    COpenRecord::Ahead ahead;
                    if (!record.Read(at, length, out, &ahead) ||
                        std::string(out.begin(), out.end()) != big.substr(at, length))
                        ++wrong;
                    record.ReadAhead(ahead);
                    at += length;
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    record.WaitIdle();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_P(MountFormatTest, ManyReadersAtOnceAllReadTheRightBytes)
{
    Mount(MakeVault(GetParam()));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Contents())
        if (!bytes.empty())
            names.push_back(name);
    std::atomic<int> wrong{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < 8; ++t) {
        readers.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int n = 0; n < 40; ++n) {
                const std::string& name = names[random() % names.size()];
                const std::string& bytes = Contents().at(name);
                const int fd = ::open(In("src/" + name).c_str(), O_RDONLY | (n % 2 == 0 ? O_DIRECT : 0));
                if (fd < 0) {
                    ++wrong;
                    continue;
                }
                const std::size_t offset = random() % bytes.size();
                const std::size_t length = 1 + random() % 150000;
                if (ReadAt(fd, static_cast<off_t>(offset), length) != bytes.substr(offset, length))
                    ++wrong;
                ++reads;
                ::close(fd);
            }
        });
    }
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(reads.load(), 8 * 40);
    EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, MountFormatTest, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "strong" : "classic"; });

TEST_F(MountTest, EveryChangeIsRefusedAsReadOnly)
{
    Mount(MakeVault(false));
    const std::string file = In("src/a15");
    const std::string folder = In("src/sub");
    const std::vector<std::pair<const char*, std::function<int()>>> changes{
        {"open for writing", [&] { return ::open(file.c_str(), O_WRONLY); }},
        {"open for both", [&] { return ::open(file.c_str(), O_RDWR); }},
        {"truncate at open", [&] { return ::open(file.c_str(), O_RDONLY | O_TRUNC); }},
        {"create", [&] { return ::open(In("src/new").c_str(), O_WRONLY | O_CREAT, 0644); }},
        {"mkdir", [&] { return ::mkdir(In("src/newdir").c_str(), 0755); }},
        {"unlink", [&] { return ::unlink(file.c_str()); }},
        {"rmdir", [&] { return ::rmdir(In("src/sub/deeper").c_str()); }},
        {"rename", [&] { return ::rename(file.c_str(), In("src/renamed").c_str()); }},
        {"truncate", [&] { return ::truncate(file.c_str(), 0); }},
        {"chmod", [&] { return ::chmod(folder.c_str(), 0777); }},
        {"symlink", [&] { return ::symlink("a15", In("src/link").c_str()); }},
        {"link", [&] { return ::link(file.c_str(), In("src/hard").c_str()); }},
    };
    for (const auto& [what, change] : changes) {
        errno = 0;
        EXPECT_EQ(change(), -1) << what;
        EXPECT_EQ(errno, EROFS) << what;
    }
    EXPECT_EQ(ReadWholeFile(file), Contents().at("a15"));
}

TEST_F(MountTest, NamesAreThoseExtractAllWritesAndUnsafeOnesAreLeftOut)
{
    const std::string longName = std::string(300, 'n') + ".txt";
    const std::string vault = Scratch("names.brl");
    WriteVault(vault, kPassword, 3,
               {{"ok.txt", "ok"},
                {"..", "dots"},
                {"a\\b", "backslash"},
                {longName, "long"},
                {"inside", "below an unsafe folder", 0},
                {"deep.txt", "deep", 2},
                {"x", "kept", 1}},
               {{"..", -1, ".."}, {"good", -1, "good"}, {"under", 1, "good\\under"}});
    Mount(vault);
    reader.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
    fs::create_directory(Scratch("out"));
    reader.ExtractAll(Scratch("out").c_str(), FALSE);  // reports what it left out
    const std::set<std::string> tree = TreeOf(mnt);
    EXPECT_EQ(tree, TreeOf(Scratch("out")));
    EXPECT_EQ(tree, (std::set<std::string>{"ok.txt", FitHostName(CString(longName)).str(), "good/", "good/x",
                                           "good/under/", "good/under/deep.txt"}));
    EXPECT_EQ(ReadWholeFile(In(FitHostName(CString(longName)).str())), "long");
}

TEST_F(MountTest, ADamagedStrongChunkFailsOnlyTheReadsThatCoverIt)
{
    const std::string vault = MakeVault(true);
    OpenVault(reader, vault);
    ASSERT_TRUE(reader.OpenVaultReader());
    const std::vector<LONGLONG> offsets = reader.ComputeBlockOffsets();
    reader.CloseVaultReader();
    int index = -1;
    for (int i = 0; i < reader.m_files.GetSize(); ++i)
        if (reader.m_files[i].m_strName == "big")
            index = i;
    ASSERT_GE(index, 0);
    mount = std::make_unique<CVaultMount>(reader);
    mount->SetLog([this](const std::string& line) {
        const std::lock_guard<std::mutex> lock(logMutex);
        log.push_back(line);
    });
    ASSERT_TRUE(mount->Start(CString(mnt))) << mount->Error().str();

    // One byte of the second chunk, changed in the file the mount reads.
    const int vaultFd = ::open(vault.c_str(), O_RDWR);
    ASSERT_GE(vaultFd, 0);
    const off_t at = static_cast<off_t>(offsets[static_cast<std::size_t>(index)] + StrongChunkOffset(1) + 100);
    char byte = 0;
    ASSERT_EQ(::pread(vaultFd, &byte, 1, at), 1);
    byte = static_cast<char>(byte ^ 0x40);
    ASSERT_EQ(::pwrite(vaultFd, &byte, 1, at), 1);
    ::close(vaultFd);

    const std::string& big = Contents().at("big");
    const int fd = ::open(In("src/big").c_str(), O_RDONLY | O_DIRECT);
    ASSERT_GE(fd, 0) << "the tests read uncached with O_DIRECT";
    EXPECT_EQ(ReadAt(fd, 0, 65536), big.substr(0, 65536));
    EXPECT_EQ(ReadAt(fd, 65536, 4096), "<error " + std::to_string(EIO) + ">");
    EXPECT_EQ(ReadAt(fd, 65530, 10), "<error " + std::to_string(EIO) + ">");
    EXPECT_EQ(ReadAt(fd, 2 * 65536, 65536), big.substr(2 * 65536, 65536));
    EXPECT_EQ(ReadAt(fd, 4 * 65536, 10000), big.substr(4 * 65536, 10000));
    ::close(fd);
    const std::lock_guard<std::mutex> lock(logMutex);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("/src/big"), std::string::npos) << log.front();
}

TEST_F(MountTest, StopUnmountsEvenWithFilesOpenAndThoseFilesThenFail)
{
    Mount(MakeVault(false));
    const int fd = ::open(In("src/big").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadAt(fd, 0, 10), Contents().at("big").substr(0, 10));
    const int folder = ::open(In("src/sub").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);

    auto stopped = std::async(std::launch::async, [this] { mount->Stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(IsMountPoint(mnt));
    EXPECT_FALSE(mount->IsMounted());
    EXPECT_TRUE(ended.load());
    // What was open fails at once instead of hanging on a mount that is gone.
    char c;
    EXPECT_EQ(::pread(fd, &c, 1, 3 * 65536), -1);
    ::close(fd);
    ::close(folder);
    mount->Stop();  // once more: nothing to do
}

TEST_F(MountTest, AnUnmountFromOutsideEndsTheMount)
{
    Mount(MakeVault(true));
    ASSERT_TRUE(IsMountPoint(mnt));
    ASSERT_EQ(std::system(("fusermount3 -u '" + mnt + "'").c_str()), 0);
    EXPECT_TRUE(WaitFor([this] { return ended.load(); }));
    auto waited = std::async(std::launch::async, [this] { mount->Wait(); });
    EXPECT_EQ(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(mount->IsMounted());
    EXPECT_FALSE(IsMountPoint(mnt));
}
