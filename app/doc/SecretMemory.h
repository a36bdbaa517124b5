// Memory for secrets. Keys and passwords live in libsodium's guarded allocations: locked so
// they are never swapped out, left out of core dumps, fenced by pages that fault on overrun,
// and wiped when freed. Plaintext that may be large (a strong vault's decrypted catalogue) is
// only left out of core dumps and wiped, so it does not use up the locked-memory allowance.
#pragma once

#include <framework/Types.h>

#include <cstddef>
#include <string>
#include <vector>

// sodium_malloc, after sodium_init; throws std::bad_alloc when neither can be had.
void* AllocateSecret(std::size_t bytes);
// sodium_free: wipes and unmaps. Null is left alone.
void FreeSecret(void* secret) noexcept;

// Whole pages marked MADV_DONTDUMP; throws std::bad_alloc.
void* AllocateUndumped(std::size_t bytes);
// Wipes and unmaps what AllocateUndumped gave for this many bytes.
void FreeUndumped(void* memory, std::size_t bytes) noexcept;

// An allocator of byte-sized elements (sodium's guarded allocations do not keep wider ones
// aligned) for the standard containers.
template <class T> struct CSecretAllocator {
    static_assert(sizeof(T) == 1);
    using value_type = T;
    CSecretAllocator() = default;
    template <class U> CSecretAllocator(const CSecretAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateSecret(n)); }
    void deallocate(T* p, std::size_t) noexcept { FreeSecret(p); }
    template <class U> bool operator==(const CSecretAllocator<U>&) const noexcept { return true; }
};

template <class T> struct CUndumpedAllocator {
    static_assert(sizeof(T) == 1);
    using value_type = T;
    CUndumpedAllocator() = default;
    template <class U> CUndumpedAllocator(const CUndumpedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateUndumped(n)); }
    void deallocate(T* p, std::size_t n) noexcept { FreeUndumped(p, n); }
    template <class U> bool operator==(const CUndumpedAllocator<U>&) const noexcept { return true; }
};

// Text of a password as it is read or typed. Its first characters may sit in the object itself
// (a short string's buffer), so it is wiped with WipePasswordText whatever its size.
using CSecretText = std::basic_string<char, std::char_traits<char>, CSecretAllocator<char>>;
// Decrypted bytes that name a vault's files.
using CPlainBytes = std::vector<BYTE, CUndumpedAllocator<BYTE>>;
