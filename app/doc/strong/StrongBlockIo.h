// What streaming many blocks under one vault key reuses from block to block: the content key,
// derived once, and the run buffers, grown to the largest run and kept. A command that seals or
// opens a tree of files makes one, so a file costs no key set-up and no fresh pages.
#pragma once

#include "StrongKeys.h"
#include "WriteBehind.h"

#include <cstddef>
#include <memory>

class CStrongBlockIo {
public:
    // Buffers a block's streaming uses at once: a save's two runs in flight, each a plain and a
    // sealed one; an extraction's three runs, read, opened and written.
    static constexpr int kBuffers = 4;

    explicit CStrongBlockIo(const CStrongKey& vaultKey);
    CStrongBlockIo(const CStrongBlockIo&) = delete;
    CStrongBlockIo& operator=(const CStrongBlockIo&) = delete;

    const CStrongKey& ContentKey() const { return m_contentKey; }
    // Buffer slot (below kBuffers) with room for at least bytes; its content is not kept when it
    // grows, and a new one is not cleared, since every byte used is first written.
    BYTE* Buffer(int slot, std::size_t bytes);
    // The thread that writes sealed runs, or opened ones, behind the reading and the cipher.
    CWriteBehind& WriteBehind() { return m_writeBehind; }

private:
    CStrongKey m_contentKey;
    std::unique_ptr<BYTE[]> m_buffers[kBuffers];
    std::size_t m_capacity[kBuffers] = {};
    // After the buffers: a write still in flight ends before they go.
    CWriteBehind m_writeBehind;
};
