// The password encoder: key and initial vector from a password, CBC over the block cipher.
#pragma once

#include "brellik/Export.h"

#include <framework/Object.h>
#include <framework/Types.h>

class BRELLIKLIB_API CBrellikEncoder : public CObject {
public:
    CBrellikEncoder() = default;
    ~CBrellikEncoder() override;

    // Slots 5 to 11, in this order.
    [[nodiscard]] virtual bool Encrypt(BYTE* data, UINT length);
    [[nodiscard]] virtual bool Decrypt(BYTE* data, UINT length);
    [[nodiscard]] virtual bool Init(const char* password);
    virtual UINT AllocPadedBuffer(const BYTE* source, BYTE*& padded, UINT length);
    virtual void Reset();
    virtual CBrellikEncoder& operator=(const CBrellikEncoder& other);
    virtual ULONGLONG GetPadedFileLength(ULONGLONG length);

    UINT GetBlockSize() const { return m_nBlockSize; }
    UINT GetKeySize() const { return m_nKeySize; }

    // The longest password the key derivation's 1024-byte text holds beside its phrase.
    static constexpr UINT kMaxPasswordLength = 987;

protected:
    CBrellikEncoder(const CBrellikEncoder&) = default;

    UINT m_nKeySize = 0;
    UINT m_nBlockSize = 0;
};

class BRELLIKLIB_API CBrellikAESEncoder : public CBrellikEncoder {
public:
    CBrellikAESEncoder();
    ~CBrellikAESEncoder() override;

    [[nodiscard]] bool Encrypt(BYTE* data, UINT length) override;
    [[nodiscard]] bool Decrypt(BYTE* data, UINT length) override;
    // False, with the encoder unchanged, for a password longer than kMaxPasswordLength bytes.
    [[nodiscard]] bool Init(const char* password) override;
    void Reset() override;
    using CBrellikEncoder::operator=;

    // The copy the document hands to every stream: vectors and round keys, chain restarted.
    CBrellikAESEncoder& operator=(const CBrellikAESEncoder& other);

private:
    BYTE m_iv[16];
    BYTE m_chain[16];
    BYTE m_roundKeys[240];
};
