// Reads of one opened file through its cache of decrypted pieces.
#include "OpenRecord.h"

#include <VaultContent.h>

#include <algorithm>
#include <cstring>
#include <new>

COpenRecord::COpenRecord(std::shared_ptr<const IVaultContent> content, int record, ULONGLONG size)
    : m_content(std::move(content)), m_nRecord(record), m_nSize(size), m_nPiece(m_content->PieceBytes()),
      m_nPieces((size + m_nPiece - 1) / m_nPiece)
{
}

std::size_t COpenRecord::PieceLength(ULONGLONG index) const
{
    return static_cast<std::size_t>(std::min<ULONGLONG>(m_nPiece, m_nSize - index * m_nPiece));
}

const COpenRecord::Piece* COpenRecord::Cached(ULONGLONG index)
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->index == index) {
            m_cache.splice(m_cache.begin(), m_cache, it);
            return &m_cache.front();
        }
    }
    return nullptr;
}

void COpenRecord::Keep(Piece piece)
{
    m_cache.push_front(std::move(piece));
    if (m_cache.size() > kCachedPieces)
        m_cache.pop_back();
}

void COpenRecord::Copy(ULONGLONG index, const BYTE* bytes, ULONGLONG offset, ULONGLONG end, BYTE* out) const
{
    const ULONGLONG pieceStart = index * m_nPiece;
    const ULONGLONG from = std::max(offset, pieceStart);
    const ULONGLONG to = std::min<ULONGLONG>(end, pieceStart + PieceLength(index));
    if (from < to)
        std::memcpy(out + (from - offset), bytes + (from - pieceStart), static_cast<std::size_t>(to - from));
}

bool COpenRecord::Load(ULONGLONG first, ULONGLONG last, ULONGLONG offset, ULONGLONG end, BYTE* out)
{
    // Decrypted outside the lock, so the kernel's parallel reads of one file run in parallel;
    // straight into the answer when the pieces lie wholly within it, as sequential reads' do.
    const auto count = static_cast<std::size_t>(last - first);
    const ULONGLONG begin = first * m_nPiece;
    const ULONGLONG stop = std::min<ULONGLONG>(m_nSize, last * m_nPiece);
    const bool direct = out != nullptr && begin >= offset && stop <= end;
    thread_local std::vector<BYTE> buffer;
    BYTE* plain = nullptr;
    bool read = false;
    try {
        if (direct) {
            plain = out + (begin - offset);
        } else {
            if (buffer.size() < count * m_nPiece)
                buffer.resize(count * m_nPiece);
            plain = buffer.data();
        }
        read = m_content->ReadPieces(m_nRecord, first, count, plain);
    } catch (const std::bad_alloc&) {
        read = false;  // told as a read that failed; the marks still go below
    }
    if (read && out != nullptr && !direct)
        for (std::size_t k = 0; k < count; ++k)
            Copy(first + k, plain + k * m_nPiece, offset, end, out);
    // A read keeps the last piece of its run, which the next read may share; a read ahead
    // keeps all it decrypted.
    const std::size_t kept = out == nullptr ? std::min(count, kCachedPieces) : 1;
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t k = 0; k < count; ++k) {
        const ULONGLONG index = first + k;
        if (read && count - k <= kept && Cached(index) == nullptr) {
            const BYTE* bytes = plain + k * m_nPiece;
            try {
                Keep(Piece{index, std::vector<BYTE>(bytes, bytes + PieceLength(index))});
            } catch (const std::bad_alloc&) {
                // not kept: a later read decrypts it again
            }
        }
        m_loading.erase(index);
    }
    m_loaded.notify_all();
    return read;
}

bool COpenRecord::Read(ULONGLONG offset, std::size_t length, std::vector<BYTE>& out, Ahead* ahead)
{
    if (offset >= m_nSize || length == 0) {
        out.clear();
        return true;
    }
    const ULONGLONG end = std::min<ULONGLONG>(m_nSize, offset + length);
    out.resize(static_cast<std::size_t>(end - offset));  // every byte is written below
    const ULONGLONG first = offset / m_nPiece;
    const ULONGLONG last = (end - 1) / m_nPiece;

    // Each piece is cached (copied now), being decrypted by another read (waited for), or
    // decrypted here; none is decrypted twice at once.
    enum class Source : unsigned char { cached, other, here };
    std::vector<Source> source(static_cast<std::size_t>(last - first + 1), Source::here);
    Ahead next{last + 1, last + 1};
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const bool sequential = offset == m_nNextOffset && offset != 0;
        m_nNextOffset = end;
        for (ULONGLONG index = first; index <= last; ++index) {
            Source& s = source[static_cast<std::size_t>(index - first)];
            if (const Piece* piece = Cached(index)) {
                Copy(index, piece->bytes.data(), offset, end, out.data());
                s = Source::cached;
            } else if (m_loading.count(index) != 0) {
                s = Source::other;
            } else {
                m_loading.insert(index);
            }
        }
        if (sequential) {
            const ULONGLONG limit = std::min<ULONGLONG>(m_nPieces, last + 1 + kAheadPieces);
            while (next.first < limit && (Cached(next.first) != nullptr || m_loading.count(next.first) != 0))
                ++next.first;
            next.end = next.first;
            while (next.end < limit && Cached(next.end) == nullptr && m_loading.count(next.end) == 0)
                m_loading.insert(next.end++);
        }
    }
    bool read = true;
    for (ULONGLONG index = first; index <= last;) {
        if (source[static_cast<std::size_t>(index - first)] != Source::here) {
            ++index;
            continue;
        }
        ULONGLONG runEnd = index + 1;
        while (runEnd <= last && source[static_cast<std::size_t>(runEnd - first)] == Source::here)
            ++runEnd;
        // A failed run still unmarks its pieces, so nobody waits for them.
        read = Load(index, runEnd, offset, end, out.data()) && read;
        index = runEnd;
    }
    for (ULONGLONG index = first; read && index <= last; ++index) {
        if (source[static_cast<std::size_t>(index - first)] != Source::other)
            continue;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_loaded.wait(lock, [&] { return m_loading.count(index) == 0; });
        if (const Piece* piece = Cached(index)) {
            Copy(index, piece->bytes.data(), offset, end, out.data());
            continue;
        }
        // Its reader failed, or it went from the cache already: decrypted here after all.
        m_loading.insert(index);
        lock.unlock();
        read = Load(index, index + 1, offset, end, out.data());
    }
    if (!read) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (ULONGLONG index = next.first; index < next.end; ++index)
            m_loading.erase(index);
        m_loaded.notify_all();
        return false;
    }
    if (ahead != nullptr)
        *ahead = next;
    else
        ReadAhead(next);
    return true;
}

void COpenRecord::ReadAhead(const Ahead& ahead)
{
    if (ahead.first < ahead.end)
        (void)Load(ahead.first, ahead.end, 0, 0, nullptr);  // damage there is for its own read
}

void COpenRecord::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_loaded.wait(lock, [this] { return m_loading.empty(); });
}
