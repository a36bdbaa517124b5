// Where the archive hands its buffer to the file, and that loading mirrors it exactly.
#include "MemoryFile.h"

#include <framework/Archive.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Counts = std::vector<UINT>;

TEST(ArchiveHandOver, FixedValueMeetingTooFewFreeBytesHandsOverFirst)
{
    PaddingMemoryFile file;
    CArchive ar(&file, CArchive::store);
    const std::string run(4094, 'a');
    ar.Write(run.data(), 4094);
    ar << DWORD(0xAABBCCDD);  // 2 bytes free: the 4094 go first, padded to 4096
    ar.Close();
    EXPECT_EQ(file.writeCounts, (Counts{4094, 4}));
    ASSERT_EQ(file.data.size(), 4096u + 16u);
    EXPECT_EQ(file.data.substr(4094, 2), std::string(2, '\0'));
    EXPECT_EQ(file.data.substr(4096, 4), "\xDD\xCC\xBB\xAA");
}

TEST(ArchiveHandOver, ByteRunFillsBufferThenWholeBuffersDirectly)
{
    PaddingMemoryFile file;
    CArchive ar(&file, CArchive::store);
    ar << WORD(7);
    const std::string run(10000, 'b');
    ar.Write(run.data(), 10000);  // 4094 fill the buffer, 4096 go directly, 1810 stay
    EXPECT_EQ(file.writeCounts, (Counts{4096, 4096}));
    ar.Close();
    EXPECT_EQ(file.writeCounts, (Counts{4096, 4096, 1810}));
}

TEST(ArchiveHandOver, ExactlyFullBufferIsHandedOverByTheNextValue)
{
    PaddingMemoryFile file;
    CArchive ar(&file, CArchive::store);
    const std::string run(4096, 'c');
    ar.Write(run.data(), 4096);
    EXPECT_TRUE(file.writeCounts.empty());
    ar << BYTE(1);
    ar.Close();
    EXPECT_EQ(file.writeCounts, (Counts{4096, 1}));
    EXPECT_EQ(file.data.size(), 4096u + 16u);
}

// A random mix of values and runs reads back as written, through a file that pads each write to
// 16 bytes as the encrypting stream does and through one that stores writes as they are (the
// in-memory tables of a strong vault): loading skips exactly the fill the file added.
template <class File> void RandomSequencesRoundTrip()
{
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<int, ULONGLONG>> ops;  // kind, value or run length
        File file;
        {
            CArchive ar(&file, CArchive::store);
            const int n = 1 + static_cast<int>(rng() % 300);
            for (int i = 0; i < n; ++i) {
                const int kind = static_cast<int>(rng() % 6);
                ULONGLONG v = (static_cast<ULONGLONG>(rng()) << 32) | rng();
                switch (kind) {
                case 0: ar << BYTE(v); break;
                case 1: ar << WORD(v); break;
                case 2: ar << DWORD(v); break;
                case 3: ar << ULONGLONG(v); break;
                case 4:
                    v %= 9000;
                    ar.Write(std::string(v, char('a' + i % 26)).data(), UINT(v));
                    break;
                default:
                    v %= 70000;
                    ar.WriteCount(v);
                    break;
                }
                ops.emplace_back(kind, v);
            }
            ar.Close();
        }
        file.SeekToBegin();
        CArchive in(&file, CArchive::load);
        for (std::size_t i = 0; i < ops.size(); ++i) {
            const auto [kind, v] = ops[i];
            BYTE b = 0;
            WORD w = 0;
            DWORD d = 0;
            ULONGLONG q = 0;
            switch (kind) {
            case 0:
                in >> b;
                ASSERT_EQ(b, BYTE(v)) << "seed " << seed;
                break;
            case 1:
                in >> w;
                ASSERT_EQ(w, WORD(v)) << "seed " << seed;
                break;
            case 2:
                in >> d;
                ASSERT_EQ(d, DWORD(v)) << "seed " << seed;
                break;
            case 3:
                in >> q;
                ASSERT_EQ(q, v) << "seed " << seed;
                break;
            case 4: {
                std::string got(v, '\0');
                ASSERT_EQ(in.Read(got.data(), UINT(v)), v) << "seed " << seed;
                ASSERT_EQ(got, std::string(v, char('a' + i % 26))) << "seed " << seed;
                break;
            }
            default: ASSERT_EQ(in.ReadCount(), v) << "seed " << seed; break;
            }
        }
    }
}

TEST(ArchiveHandOver, RandomSequencesRoundTripThroughAPaddingFile) { RandomSequencesRoundTrip<PaddingMemoryFile>(); }

TEST(ArchiveHandOver, RandomSequencesRoundTripThroughAPlainFile) { RandomSequencesRoundTrip<MemoryFile>(); }

// A plain file gets no fill at a hand-over: the value after it follows the bytes before it.
TEST(ArchiveHandOver, PlainFileStoresAHandOverWithoutFill)
{
    MemoryFile file;
    {
        CArchive ar(&file, CArchive::store);
        const std::string run(4094, 'a');
        ar.Write(run.data(), 4094);
        ar << DWORD(0xAABBCCDD);
        ar.Close();
    }
    EXPECT_EQ(file.writeCounts, (Counts{4094, 4}));
    ASSERT_EQ(file.data.size(), 4098u);
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    std::string run(4094, '\0');
    ASSERT_EQ(in.Read(run.data(), 4094), 4094u);
    DWORD v = 0;
    in >> v;
    EXPECT_EQ(v, 0xAABBCCDDu);
}

}  // namespace
