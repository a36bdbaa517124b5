// Guarded and undumped memory on libsodium and mmap.
#include "SecretMemory.h"

#include <sodium.h>

#include <new>
#include <sys/mman.h>
#include <unistd.h>

void* AllocateSecret(std::size_t bytes)
{
    static const bool ready = sodium_init() >= 0;
    void* p = ready ? sodium_malloc(bytes == 0 ? 1 : bytes) : nullptr;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void FreeSecret(void* secret) noexcept { sodium_free(secret); }

namespace {
std::size_t WholePages(std::size_t bytes)
{
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}
}  // namespace

void* AllocateUndumped(std::size_t bytes)
{
    const std::size_t length = WholePages(bytes == 0 ? 1 : bytes);
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    (void)::madvise(p, length, MADV_DONTDUMP);
    return p;
}

void FreeUndumped(void* memory, std::size_t bytes) noexcept
{
    if (memory == nullptr)
        return;
    const std::size_t length = WholePages(bytes == 0 ? 1 : bytes);
    sodium_memzero(memory, length);
    (void)::munmap(memory, length);
}
