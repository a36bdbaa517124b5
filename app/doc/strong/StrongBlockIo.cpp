// The block streaming context of one command.
#include "StrongBlockIo.h"

#include <framework/Exceptions.h>

CStrongBlockIo::CStrongBlockIo(const CStrongKey& vaultKey)
    : m_contentKey(DeriveStrongSubkey(vaultKey, StrongKeyPurpose::content))
{
}

BYTE* CStrongBlockIo::Buffer(int slot, std::size_t bytes)
{
    if (slot < 0 || slot >= kBuffers)
        AfxThrowInvalidArgException();
    const auto i = static_cast<std::size_t>(slot);
    if (m_capacity[i] < bytes) {
        m_buffers[i].reset();
        m_buffers[i] = std::make_unique_for_overwrite<BYTE[]>(bytes);
        m_capacity[i] = bytes;
    }
    return m_buffers[i].get();
}
