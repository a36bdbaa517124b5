// Allocation by the engines: whole-block chunks allocate nothing, padded chunks allocate once
// and free it, and a failed allocation raises the memory exception with the state untouched.
// The array allocation functions of this program are replaced, which the shared library's
// calls reach as well.
#include <brellik/BrellikHash.h>

#include <framework/Exceptions.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {

int g_arrayNews = 0;
int g_arrayDeletes = 0;
bool g_failArrayNew = false;

}  // namespace

__attribute__((visibility("default"))) void* operator new[](std::size_t n)
{
    if (g_failArrayNew)
        throw std::bad_alloc();
    ++g_arrayNews;
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

__attribute__((visibility("default"))) void operator delete[](void* p) noexcept
{
    if (p != nullptr)
        ++g_arrayDeletes;
    std::free(p);
}

__attribute__((visibility("default"))) void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }

namespace {

template <typename Engine> void CheckAllocation(UINT block)
{
    std::vector<BYTE> data(4 * block, 0x61);
    Engine engine;
    ASSERT_TRUE(engine.Init(data.size() + 5));

    g_arrayNews = g_arrayDeletes = 0;
    ASSERT_TRUE(engine.HashBlock(data.data(), 4 * block));
    EXPECT_EQ(g_arrayNews, 0) << "a whole-block chunk was copied";

    const CString before = engine.GetHashStr();
    g_failArrayNew = true;
    bool thrown = false;
    try {
        (void)engine.HashBlock(data.data(), 5);
    } catch (const CMemoryException&) {
        thrown = true;
    }
    g_failArrayNew = false;
    EXPECT_TRUE(thrown);
    EXPECT_EQ(engine.GetHashStr(), before) << "state moved although the call failed";

    g_arrayNews = g_arrayDeletes = 0;
    ASSERT_TRUE(engine.HashBlock(data.data(), 5));
    EXPECT_EQ(g_arrayNews, 1);
    EXPECT_EQ(g_arrayDeletes, 1);
    EXPECT_NE(engine.GetHashStr(), before);
}

TEST(HashAllocation, Sha1) { CheckAllocation<CBrellikSHA1Hash>(64); }
TEST(HashAllocation, Sha512) { CheckAllocation<CBrellikSHA512Hash>(128); }

}  // namespace
