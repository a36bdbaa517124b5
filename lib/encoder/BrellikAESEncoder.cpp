// The working encoder: key and initial vector by iterated SHA-512 of the password, CBC over Rijndael.
#include "brellik/BrellikEncoder.h"

#include "brellik/BrellikHash.h"
#include "cipher/Rijndael.h"

#include <cstring>

namespace {

constexpr char kPhrase[] = "Lanterns hum softly over the harbour";
constexpr UINT kPhraseLength = sizeof kPhrase - 1;
constexpr UINT kTextBufferBytes = 1024;
constexpr int kRehashes = 100;
constexpr int kKeyBits = 128;
constexpr int kBlockBits = 128;
constexpr int kRounds = 10;

static_assert(CBrellikEncoder::kMaxPasswordLength + kPhraseLength + 1 == kTextBufferBytes);

}  // namespace

CBrellikAESEncoder::CBrellikAESEncoder()
{
    m_nKeySize = 16;
    m_nBlockSize = 16;
}

CBrellikAESEncoder::~CBrellikAESEncoder() = default;

bool CBrellikAESEncoder::Init(const char* password)
{
    const std::size_t passwordLength = std::strlen(password);
    if (passwordLength > kMaxPasswordLength)
        return false;

    char text[kTextBufferBytes];
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the phrase after it brings the terminator.
    std::memcpy(text, password, passwordLength);
    std::memcpy(text + passwordLength, kPhrase, kPhraseLength + 1);
    const UINT textLength = static_cast<UINT>(passwordLength) + kPhraseLength;

    // Everything is worked out in locals first: a memory exception from the hash leaves this
    // encoder as it was.
    CBrellikSHA512Hash hash;
    (void)hash.Init(textLength);  // the engines always succeed
    (void)hash.HashBlock(reinterpret_cast<const BYTE*>(text), textLength);
    BYTE scratch[64];
    for (int i = 0; i < kRehashes; ++i) {
        std::memcpy(scratch, hash.GetHash(), sizeof scratch);
        (void)hash.Init(sizeof scratch);
        (void)hash.HashBlock(scratch, sizeof scratch);
    }
    const BYTE* derived = hash.GetHash();

    BYTE roundKeys[brellik::cipher::kRoundKeyStoreBytes] = {};
    // With the fixed sizes the expansion cannot fail.
    (void)brellik::cipher::ExpandKey(derived, kKeyBits, kBlockBits, roundKeys);

    std::memcpy(m_iv, derived + 32, sizeof m_iv);
    std::memcpy(m_roundKeys, roundKeys, sizeof m_roundKeys);
    Reset();
    return true;
}

bool CBrellikAESEncoder::Encrypt(BYTE* data, UINT length)
{
    brellik::cipher::CbcEncrypt(m_roundKeys, kRounds, m_chain, data, length / m_nBlockSize);
    return true;
}

bool CBrellikAESEncoder::Decrypt(BYTE* data, UINT length)
{
    brellik::cipher::CbcDecrypt(m_roundKeys, kRounds, m_chain, data, length / m_nBlockSize);
    return true;
}

void CBrellikAESEncoder::Reset() { std::memcpy(m_chain, m_iv, sizeof m_chain); }

CBrellikAESEncoder& CBrellikAESEncoder::operator=(const CBrellikAESEncoder& other)
{
    // memcpy() onto its own source is undefined.
    if (this != &other) {
        std::memcpy(m_chain, other.m_chain, sizeof m_chain);
        std::memcpy(m_iv, other.m_iv, sizeof m_iv);
        std::memcpy(m_roundKeys, other.m_roundKeys, sizeof m_roundKeys);
    }
    Reset();
    return *this;
}
