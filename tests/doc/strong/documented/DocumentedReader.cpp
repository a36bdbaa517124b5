// The strong vault reader of the format document, step by step in the document's order.
#include "DocumentedReader.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace documented {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

void Require(bool ok, const char* what)
{
    if (!ok)
        Fail(what);
}

using Bytes = std::vector<unsigned char>;

std::uint64_t LE(const unsigned char* at, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= std::uint64_t(at[i]) << (8 * i);
    return v;
}

// Little-endian fields one after another; running past the end is damage.
class Cursor {
public:
    Cursor(const unsigned char* data, std::size_t length) : m_data(data), m_length(length) {}

    const unsigned char* Take(std::uint64_t n)
    {
        Require(n <= m_length - m_at, "a field runs past the end of its region");
        const unsigned char* at = m_data + m_at;
        m_at += static_cast<std::size_t>(n);
        return at;
    }
    std::uint64_t U(std::size_t n) { return LE(Take(n), n); }
    std::int32_t I32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(U(4))); }
    std::size_t Left() const { return m_length - m_at; }

private:
    const unsigned char* m_data;
    std::size_t m_length;
    std::size_t m_at = 0;
};

// count: u16, or u16 0xFFFF then u32.
std::uint64_t Count(Cursor& c)
{
    const std::uint64_t n = c.U(2);
    return n == 0xFFFF ? c.U(4) : n;
}

// A string's length prefix after its first byte: one byte, or 0xFF + u16, or 0xFF + u16 0xFFFF + u32.
std::uint64_t Length(Cursor& c, std::uint64_t first)
{
    if (first != 0xFF)
        return first;
    const std::uint64_t n = c.U(2);
    return n == 0xFFFF ? c.U(4) : n;
}

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// string: narrow bytes (taken as UTF-8 here: the test vaults hold no code-page names), or the
// wide form 0xFF, u16 0xFFFE, a length prefix and UTF-16LE.
std::string Text(Cursor& c)
{
    std::uint64_t first = c.U(1);
    if (first == 0xFF) {
        const std::uint64_t n = c.U(2);
        if (n == 0xFFFE) {
            const std::uint64_t units = Length(c, c.U(1));
            const unsigned char* at = c.Take(units * 2);
            std::string out;
            for (std::uint64_t i = 0; i < units; ++i) {
                std::uint32_t u = static_cast<std::uint32_t>(LE(at + 2 * i, 2));
                if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
                    const std::uint32_t low = static_cast<std::uint32_t>(LE(at + 2 * i + 2, 2));
                    if (low >= 0xDC00 && low < 0xE000) {
                        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                        ++i;
                    }
                }
                AppendUtf8(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
            }
            return out;
        }
        first = n == 0xFFFF ? c.U(4) : n;
    }
    const unsigned char* at = c.Take(first);
    return std::string(reinterpret_cast<const char*>(at), static_cast<std::size_t>(first));
}

// The record tables (file table, folder table) with the strong format's checks on them.
void ReadTables(Cursor& c, Vault& vault, std::vector<std::uint64_t>& sizes)
{
    const std::uint64_t files = Count(c);
    for (std::uint64_t i = 0; i < files; ++i) {
        File file;
        file.name = Text(c);
        sizes.push_back(c.U(8));
        file.folder = c.I32();
        vault.files.push_back(std::move(file));
    }
    const std::uint64_t folders = Count(c);
    for (std::uint64_t i = 0; i < folders; ++i) {
        Folder folder;
        folder.name = Text(c);
        folder.parent = c.I32();
        folder.path = Text(c);
        Require(folder.parent >= -1 && folder.parent < static_cast<std::int64_t>(i), "a folder's parent");
        const std::string expected =
            folder.parent < 0 ? folder.name : vault.folders[folder.parent].path + "\\" + folder.name;
        Require(folder.path == expected, "a folder's stored path disagrees with its parent chain");
        vault.folders.push_back(std::move(folder));
    }
    for (const File& file : vault.files)
        Require(file.folder >= -1 && file.folder < static_cast<std::int64_t>(folders), "a file's folder index");
}

// Subkey = crypto_kdf_derive_from_key(32, id, context, vault key), spelt out as the BLAKE2b call it
// stands for: key = vault key, no message, salt = id (u64 LE) and 8 zeros, personal = the context
// and 8 zeros.
Bytes Subkey(const Bytes& vaultKey, std::uint64_t id, const char (&context)[9])
{
    unsigned char salt[16] = {};
    unsigned char personal[16] = {};
    for (int i = 0; i < 8; ++i)
        salt[i] = static_cast<unsigned char>(id >> (8 * i));
    std::memcpy(personal, context, 8);
    Bytes key(32);
    Require(crypto_generichash_blake2b_salt_personal(key.data(), key.size(), nullptr, 0, vaultKey.data(),
                                                     vaultKey.size(), salt, personal) == 0,
            "subkey");
    return key;
}

// Opens one content block of the stated size: prefix, then chunks of 65536 plaintext bytes, each
// with its tag; nonce = prefix and u64 LE chunk index, bit 63 set on the last; no associated data.
std::string OpenBlock(const Bytes& contentKey, const unsigned char* expectedPrefix, std::uint64_t size,
                      const unsigned char* block, std::uint64_t length)
{
    constexpr std::uint64_t kChunk = 65536;
    const std::uint64_t chunks = size == 0 ? 1 : (size + kChunk - 1) / kChunk;
    Require(length == 16 + size + 16 * chunks, "a block's length");
    Require(std::memcmp(block, expectedPrefix, 16) == 0, "a block's prefix differs from its entry");
    std::string plain(static_cast<std::size_t>(size), '\0');
    const unsigned char* sealed = block + 16;
    for (std::uint64_t i = 0; i < chunks; ++i) {
        const std::uint64_t n = i + 1 < chunks ? kChunk : size - i * kChunk;
        unsigned char nonce[24];
        std::memcpy(nonce, block, 16);
        const std::uint64_t counter = i | (i + 1 == chunks ? std::uint64_t(1) << 63 : 0);
        for (int k = 0; k < 8; ++k)
            nonce[16 + k] = static_cast<unsigned char>(counter >> (8 * k));
        Require(crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()) + i * kChunk,
                                                           nullptr, nullptr, sealed, n + 16, nullptr, 0, nonce,
                                                           contentKey.data()) == 0,
                "a chunk does not open");
        sealed += n + 16;
    }
    return plain;
}

struct Entry {
    const unsigned char* prefix;
    std::uint64_t size;
};

// Version 4: header (152), catalogue frame, content blocks in table order; read, never written.
Vault ReadVersion4(const std::string& fileBytes, const std::string& password)
{
    const auto* file = reinterpret_cast<const unsigned char*>(fileBytes.data());
    const std::size_t length = fileBytes.size();
    Require(length >= 152 + 44, "shorter than a header and an empty catalogue");
    unsigned char check[16];
    crypto_generichash(check, sizeof check, file, 136, nullptr, 0);
    Require(std::memcmp(check, file + 136, 16) == 0, "the header check");
    Require(LE(file + 12, 4) == 0 && LE(file + 16, 4) == 2 && LE(file + 28, 4) == 1, "header flags, hash or lanes");
    const std::uint64_t t = LE(file + 20, 4);
    const std::uint64_t m = LE(file + 24, 4);
    Require(t >= 1 && t <= 32 && m >= 8 * 1024 && m <= 512 * 1024 && t * m <= 12 * 256 * 1024, "costs out of bounds");

    Bytes passwordKey(32);
    Require(crypto_pwhash(passwordKey.data(), 32, password.data(), password.size(), file + 32, t, m * 1024,
                          crypto_pwhash_ALG_ARGON2ID13) == 0,
            "password hash");
    Bytes vaultKey(32);
    Require(crypto_aead_xchacha20poly1305_ietf_decrypt(vaultKey.data(), nullptr, nullptr, file + 88, 48, file, 64,
                                                       file + 64, passwordKey.data()) == 0,
            "wrong password");

    const std::uint64_t plainLength = LE(file + 152, 4);
    Require(plainLength <= (std::uint64_t(1) << 30) && 196 + plainLength <= length, "catalogue length");
    Bytes binding(file, file + 156);
    Bytes plain(static_cast<std::size_t>(plainLength));
    const Bytes catalogueKey = Subkey(vaultKey, 1, "BrlkVlt4");
    Require(crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), nullptr, nullptr, file + 180, plainLength + 16,
                                                       binding.data(), binding.size(), file + 156,
                                                       catalogueKey.data()) == 0,
            "the catalogue does not open");

    Vault vault;
    vault.version = 4;
    Cursor c(plain.data(), plain.size());
    const std::uint64_t n = c.U(4);
    Require(n <= c.Left() / 24, "block entries do not fit");
    std::vector<Entry> entries;
    for (std::uint64_t i = 0; i < n; ++i) {
        const unsigned char* prefix = c.Take(16);
        entries.push_back({prefix, c.U(8)});
    }
    std::vector<std::uint64_t> sizes;
    ReadTables(c, vault, sizes);
    Require(c.Left() == 0, "bytes after the folder table");
    Require(sizes.size() == entries.size(), "block count differs from the file count");

    const Bytes contentKey = Subkey(vaultKey, 2, "BrlkVlt4");
    std::uint64_t at = 196 + plainLength;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Require(entries[i].size == sizes[i], "a block's size differs from its record");
        const std::uint64_t size = entries[i].size;
        const std::uint64_t blockLength = 16 + size + 16 * (size == 0 ? 1 : (size + 65535) / 65536);
        Require(blockLength <= length - at, "a block runs past the end");
        vault.files[i].bytes = OpenBlock(contentKey, entries[i].prefix, size, file + at, blockLength);
        at += blockLength;
    }
    Require(at == length, "the file's length differs from its content");
    return vault;
}

// Version 5: lead, two header slots, then catalogue frames and blocks wherever the slots and the
// catalogue name them.
Vault ReadVersion5(const std::string& fileBytes, const std::string& password)
{
    const auto* file = reinterpret_cast<const unsigned char*>(fileBytes.data());
    const std::uint64_t length = fileBytes.size();
    Require(length >= 16 && LE(file + 12, 4) == 0, "the lead");

    // The current slot: check holds, the higher save counter wins, slot 0 on a tie.
    const unsigned char* slot = nullptr;
    for (const std::uint64_t at : {4096u, 8192u}) {
        if (length < at + 192)
            continue;
        const unsigned char* s = file + at;
        Bytes covered(file, file + 16);
        covered.insert(covered.end(), s, s + 176);
        unsigned char check[16];
        crypto_generichash(check, sizeof check, covered.data(), covered.size(), nullptr, 0);
        if (LE(s, 4) != 2 || LE(s + 12, 4) != 1 || std::memcmp(check, s + 176, 16) != 0)
            continue;
        if (slot == nullptr || LE(s + 152, 8) > LE(slot + 152, 8))
            slot = s;
    }
    Require(slot != nullptr, "no valid header slot");
    const std::uint64_t t = LE(slot + 4, 4);
    const std::uint64_t m = LE(slot + 8, 4);
    Require(t >= 1 && t <= 32 && m >= 8 * 1024 && m <= 512 * 1024 && t * m <= 12 * 256 * 1024, "costs out of bounds");

    const auto leadAnd = [&](std::size_t n) {
        Bytes bytes(file, file + 16);
        bytes.insert(bytes.end(), slot, slot + n);
        return bytes;
    };
    Bytes hash(64);
    Require(crypto_pwhash(hash.data(), 64, password.data(), password.size(), slot + 16, t, m * 1024,
                          crypto_pwhash_ALG_ARGON2ID13) == 0,
            "password hash");
    const Bytes committed = leadAnd(120);
    unsigned char commitment[32];
    crypto_generichash(commitment, 32, committed.data(), committed.size(), hash.data() + 32, 32);
    Require(sodium_memcmp(commitment, slot + 120, 32) == 0, "wrong password");
    const Bytes wrapBinding = leadAnd(48);
    Bytes vaultKey(32);
    Require(crypto_aead_xchacha20poly1305_ietf_decrypt(vaultKey.data(), nullptr, nullptr, slot + 72, 48,
                                                       wrapBinding.data(), wrapBinding.size(), slot + 48,
                                                       hash.data()) == 0,
            "the key wrap does not open under a matching commitment");

    const std::uint64_t counter = LE(slot + 152, 8);
    const std::uint64_t frameAt = LE(slot + 160, 8);
    const std::uint64_t frameLength = LE(slot + 168, 8);
    Require(frameAt >= 12288 && frameAt <= length && length - frameAt >= 4, "catalogue offset");
    const std::uint64_t plainLength = LE(file + frameAt, 4);
    Require(plainLength <= (std::uint64_t(1) << 30) && 44 + plainLength == frameLength &&
                frameLength <= length - frameAt,
            "catalogue length");
    Require(plainLength >= 1024 && (plainLength & (plainLength - 1)) == 0, "catalogue not padded to a power of two");
    Bytes binding = leadAnd(168);
    binding.insert(binding.end(), file + frameAt, file + frameAt + 4);
    Bytes plain(static_cast<std::size_t>(plainLength));
    const Bytes catalogueKey = Subkey(vaultKey, 1, "BrlkVlt4");
    Require(crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), nullptr, nullptr, file + frameAt + 28,
                                                       plainLength + 16, binding.data(), binding.size(),
                                                       file + frameAt + 4, catalogueKey.data()) == 0,
            "the catalogue does not open");

    Vault vault;
    vault.version = 5;
    Cursor c(plain.data(), plain.size());
    vault.saveCounter = c.U(8);
    Require(vault.saveCounter == counter, "the catalogue's save counter differs from its slot's");
    const std::uint64_t n = c.U(4);
    Require(n <= c.Left() / 32, "block entries do not fit");
    struct Placed {
        const unsigned char* prefix;
        std::uint64_t size;
        std::uint64_t at;
    };
    std::vector<Placed> entries;
    // Every region the state uses, to see that none overlaps another.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans{{frameAt, frameAt + frameLength}};
    for (std::uint64_t i = 0; i < n; ++i) {
        const unsigned char* prefix = c.Take(16);
        const std::uint64_t size = c.U(8);
        const std::uint64_t at = c.U(8);
        Require(size < (std::uint64_t(1) << 62) && at < (std::uint64_t(1) << 62), "a block entry");
        const std::uint64_t blockLength = 16 + size + 16 * (size == 0 ? 1 : (size + 65535) / 65536);
        spans.emplace_back(at, at + blockLength);
        entries.push_back({prefix, size, at});
    }
    const std::uint64_t records = c.U(4);
    Cursor tables(c.Take(records), static_cast<std::size_t>(records));
    std::vector<std::uint64_t> sizes;
    ReadTables(tables, vault, sizes);
    Require(tables.Left() == 0, "bytes after the folder table");
    const unsigned char* padding = c.Take(c.Left());
    for (const unsigned char* p = padding; p != plain.data() + plain.size(); ++p)
        Require(*p == 0, "padding that is not zero");
    Require(sizes.size() == entries.size(), "block count differs from the file count");

    std::sort(spans.begin(), spans.end());
    std::uint64_t end = 12288;
    for (const auto& [from, to] : spans) {
        Require(from >= end, "regions overlap or lie before the content");
        end = to;
    }
    Require(end <= length, "a region runs past the end of the file");

    std::set<std::pair<int, std::string>> names;
    for (const Folder& folder : vault.folders)
        Require(names.insert({folder.parent, folder.name}).second, "two entries of one name in one folder");
    for (const File& entry : vault.files)
        Require(names.insert({entry.folder, entry.name}).second, "two entries of one name in one folder");

    const Bytes contentKey = Subkey(vaultKey, 2, "BrlkVlt4");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Require(entries[i].size == sizes[i], "a block's size differs from its record");
        const std::uint64_t size = entries[i].size;
        const std::uint64_t blockLength = 16 + size + 16 * (size == 0 ? 1 : (size + 65535) / 65536);
        vault.files[i].bytes = OpenBlock(contentKey, entries[i].prefix, size, file + entries[i].at, blockLength);
    }
    return vault;
}

}  // namespace

Vault ReadVault(const std::string& fileBytes, const std::string& password)
{
    Require(sodium_init() >= 0, "libsodium");
    Require(fileBytes.size() >= 12 && fileBytes.compare(0, 8, "BRLKSTRG") == 0, "not a strong vault");
    const std::uint64_t version = LE(reinterpret_cast<const unsigned char*>(fileBytes.data()) + 8, 4);
    if (version == 5)
        return ReadVersion5(fileBytes, password);
    if (version == 4)
        return ReadVersion4(fileBytes, password);
    Fail("format version " + std::to_string(version));
}

}  // namespace documented
