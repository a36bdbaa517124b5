// Where secrets live: keys in locked memory that no core dump holds, decrypted catalogues in
// memory no core dump holds, each gone from the process once its holder is.
#include <BufferFile.h>
#include <SecretMemory.h>
#include <strong/StrongCatalogue.h>
#include <strong/StrongKeys.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace {

// The VmFlags of the mapping that holds address, from /proc/self/smaps; empty when no mapping
// holds it.
std::string FlagsOfMappingAt(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    return std::string();
}

bool HasFlag(const std::string& flags, const char* flag)
{
    return flags.find(std::string(" ") + flag + " ") != std::string::npos;
}

// Whether pages can be locked here. The address and thread checkers answer mlock with success
// and lock nothing, so their builds cannot see the lock.
bool MayLockAPage()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#endif
    rlimit limit{};
    return ::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= 64 * 1024;
}

}  // namespace

TEST(SecretMemoryTest, KeysAreLockedAndUndumpedAndCopiesHaveTheirOwn)
{
    const CStrongKey key = CStrongKey::Random();
    const CStrongKey copy = key;  // NOLINT(performance-unnecessary-copy-initialization): the copy is the point
    for (const CStrongKey* k : {&key, &copy}) {
        const std::string flags = FlagsOfMappingAt(k->Data());
        EXPECT_TRUE(HasFlag(flags, "dd")) << flags;
        if (MayLockAPage()) {
            EXPECT_TRUE(HasFlag(flags, "lo")) << flags;
        }
    }
    EXPECT_NE(key.Data(), copy.Data());
    EXPECT_EQ(std::string(key.Data(), key.Data() + kStrongKeyBytes),
              std::string(copy.Data(), copy.Data() + kStrongKeyBytes));

    const BYTE* gone = nullptr;
    {
        const CStrongKey passing = CStrongKey::Random();
        gone = passing.Data();
        ASSERT_FALSE(FlagsOfMappingAt(gone).empty());
    }
    // Freed through sodium_free, which wipes before it unmaps: nothing of it is left to read.
    EXPECT_TRUE(FlagsOfMappingAt(gone).empty());
}

TEST(SecretMemoryTest, PasswordTextAndCatalogueBytesStayOutOfCoreDumps)
{
    CSecretText password;
    password.reserve(64 * 1024);
    password = "a long password that does not fit a short string's buffer";
    EXPECT_TRUE(HasFlag(FlagsOfMappingAt(password.data()), "dd"));

    CStrongCatalogue catalogue;
    catalogue.m_records.assign(100000, 0x42);
    EXPECT_TRUE(HasFlag(FlagsOfMappingAt(catalogue.m_records.data()), "dd"));
    CBufferFile tables;
    const std::string bytes(5000, 'n');
    tables.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    EXPECT_TRUE(HasFlag(FlagsOfMappingAt(tables.Bytes().data()), "dd"));

    const BYTE* gone = catalogue.m_records.data();
    catalogue.m_records = CPlainBytes();
    EXPECT_TRUE(FlagsOfMappingAt(gone).empty()) << "freed pages are unmapped";
}
