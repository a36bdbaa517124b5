// The library's message digests: SHA-1 and SHA-512 with the system's own padding rule.
#pragma once

#include "brellik/Export.h"

#include <framework/Object.h>
#include <framework/String.h>
#include <framework/Types.h>

class BRELLIKLIB_API CBrellikHash : public CObject {
public:
    CBrellikHash() = default;
    ~CBrellikHash() override;

    // Slots 5 to 7.
    [[nodiscard]] virtual bool Init(ULONGLONG totalLength);
    [[nodiscard]] virtual bool HashBlock(const BYTE* data, UINT length);
    virtual CString GetHashStr();

    UINT GetHashSize() const { return m_nHashSize; }
    const BYTE* GetHash() const { return nullptr; }

protected:
    explicit CBrellikHash(UINT hashSize) : m_nHashSize(hashSize) {}

    UINT m_nHashSize = 0;
    ULONGLONG m_nTotalLength = 0;
};

class BRELLIKLIB_API CBrellikSHA1Hash : public CBrellikHash {
public:
    CBrellikSHA1Hash();
    ~CBrellikSHA1Hash() override;

    [[nodiscard]] bool Init(ULONGLONG totalLength) override;
    [[nodiscard]] bool HashBlock(const BYTE* data, UINT length) override;
    CString GetHashStr() override;

    // The raw state: the canonical digest with its byte order reversed end to end.
    const BYTE* GetHash() const { return reinterpret_cast<const BYTE*>(m_state); }

protected:
    // Slot 8.
    virtual UINT Pad(const BYTE* data, BYTE*& padded, UINT length);

private:
    DWORD m_state[5];  // H4, H3, H2, H1, H0, each little-endian
    DWORD m_k[4];
};

class BRELLIKLIB_API CBrellikSHA512Hash : public CBrellikHash {
public:
    CBrellikSHA512Hash();
    ~CBrellikSHA512Hash() override;

    [[nodiscard]] bool Init(ULONGLONG totalLength) override;
    [[nodiscard]] bool HashBlock(const BYTE* data, UINT length) override;
    CString GetHashStr() override;

    const BYTE* GetHash() const { return reinterpret_cast<const BYTE*>(m_state); }

protected:
    virtual UINT Pad(const BYTE* data, BYTE*& padded, UINT length);

private:
    ULONGLONG m_state[8];  // H7 ... H0, each little-endian
};
