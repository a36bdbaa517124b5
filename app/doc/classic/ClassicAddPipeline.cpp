// Several files' chains encrypted at once, each read while it is encrypted, written in record
// order by the caller.
#include "ClassicAddPipeline.h"

#include <cstring>
#include <utility>

namespace {
constexpr UINT kPiece = 1u << 20;  // a multiple of the cipher block; one write each
constexpr std::size_t kDepth = 3;  // pieces a file may have read ahead of its cipher
// Pieces a file may have encrypted ahead of the writer. One chain is slower than the writer, so
// the files after the one being written get their chains well ahead: with only a few pieces
// ready, the writer would wait on each file's single chain in turn.
constexpr std::size_t kReadyDepth = 8;
// Up to this size a file is stored by the writer: its cipher work is less than the cost of
// waking two threads for it, and a tree of tiny files would otherwise spend its time in hand-overs.
constexpr ULONGLONG kCallerBytes = 64u << 10;

// Pads a piece's torn tail with zeros, as the stream pads its last write, and returns the whole
// blocks to encrypt.
UINT PaddedPiece(BYTE* data, UINT got)
{
    UINT bytes = got & ~15u;
    if (got != bytes) {
        std::memset(data + got, 0, bytes + 16 - got);
        bytes += 16;
    }
    return bytes;
}
}  // namespace

CClassicAddPipeline::CClassicAddPipeline(unsigned threads) : m_nLookahead((threads == 0 ? 1u : threads) + 1u)
{
    // Each file in the pipeline holds at most its read and encrypted pieces and one in the hands
    // of each of its threads, and the writer one: with this many buffers the file being written
    // never waits for one that only a later file could give back.
    m_nBufferBound = m_nLookahead * (kDepth + kReadyDepth + 2) + 1;
    for (unsigned i = 0; i + 1 < m_nLookahead; ++i) {
        m_threads.emplace_back([this] { ReadWork(); });
        m_threads.emplace_back([this] { CipherWork(); });
    }
}

CClassicAddPipeline::~CClassicAddPipeline()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        for (const std::shared_ptr<Job>& job : m_jobs)
            job->changed.notify_all();
        m_jobAdded.notify_all();
        m_bufferFreed.notify_all();
    }
    for (std::thread& thread : m_threads)
        thread.join();
}

void CClassicAddPipeline::Submit(Source source)
{
    auto job = std::make_shared<Job>();
    job->source = std::move(source);
    job->onCaller = job->source.expected <= kCallerBytes;
    // No thread of either kind takes a file the writer stores itself.
    job->reading = job->ciphering = job->onCaller;
    const bool forThreads = !job->onCaller;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    if (forThreads)
        m_jobAdded.notify_all();
}

std::shared_ptr<CClassicAddPipeline::Job> CClassicAddPipeline::Take(bool Job::*taken)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::shared_ptr<Job> job;
    m_jobAdded.wait(lock, [&] {
        if (m_bStop)
            return true;
        for (const std::shared_ptr<Job>& j : m_jobs)
            if (!((*j).*taken)) {
                job = j;
                return true;
            }
        return false;
    });
    if (m_bStop)
        return nullptr;
    (*job).*taken = true;
    return job;
}

void CClassicAddPipeline::ReadWork()
{
    while (const std::shared_ptr<Job> job = Take(&Job::reading))
        Read(*job);
}

void CClassicAddPipeline::CipherWork()
{
    while (const std::shared_ptr<Job> job = Take(&Job::ciphering))
        Encrypt(*job);
}

std::unique_ptr<BYTE[]> CClassicAddPipeline::TakeBuffer(std::unique_lock<std::mutex>& lock)
{
    m_bufferFreed.wait(lock, [&] { return m_bStop || !m_free.empty() || m_nBuffers < m_nBufferBound; });
    if (m_bStop)
        return nullptr;
    if (!m_free.empty()) {
        std::unique_ptr<BYTE[]> buffer = std::move(m_free.back());
        m_free.pop_back();
        return buffer;
    }
    ++m_nBuffers;
    return std::unique_ptr<BYTE[]>(new BYTE[kPiece]);
}

void CClassicAddPipeline::GiveBack(std::unique_ptr<BYTE[]> buffer)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(std::move(buffer));
    }
    m_bufferFreed.notify_one();
}

void CClassicAddPipeline::Read(Job& job)
{
    try {
        ULONGLONG read = 0;
        for (bool last = false; !last;) {
            std::unique_ptr<BYTE[]> buffer;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                job.changed.wait(lock, [&] { return m_bStop || job.raw.size() < kDepth; });
                buffer = TakeBuffer(lock);
                if (!buffer)
                    return;  // stopping: nobody will write this file
            }
            const UINT got = job.source.file->Read(buffer.get(), kPiece);
            read += got;
            // A file that grew is read one piece past its size, enough for the writer to see it.
            last = got < kPiece || read > job.source.expected;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                job.raw.push_back(Piece{std::move(buffer), 0, got});
                if (last) {
                    job.read = read;
                    job.readDone = true;
                }
                job.changed.notify_all();
            }
        }
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            job.error = std::current_exception();
            job.readDone = true;
            job.changed.notify_all();
        }
    }
}

void CClassicAddPipeline::Encrypt(Job& job)
{
    for (;;) {
        Piece piece;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            job.changed.wait(lock, [&] {
                return m_bStop || (!job.raw.empty() && job.ready.size() < kReadyDepth) ||
                       (job.raw.empty() && job.readDone);
            });
            if (m_bStop)
                return;
            if (job.raw.empty()) {
                job.finished = true;
                job.changed.notify_all();
                return;
            }
            piece = std::move(job.raw.front());
            job.raw.pop_front();
            job.changed.notify_all();  // room for the reader
        }
        // The torn tail continues the chain.
        piece.bytes = PaddedPiece(piece.data.get(), piece.got);
        (void)job.source.key->Encrypt(piece.data.get(), piece.bytes);  // whole blocks: cannot fail
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            job.ready.push_back(std::move(piece));
            job.changed.notify_all();
        }
    }
}

CClassicAddPipeline::Written CClassicAddPipeline::WriteNext(CBrellikFile& stream,
                                                            const std::function<void(ULONGLONG)>& progress)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::shared_ptr<Job> job = m_jobs.front();
    if (job->onCaller) {
        lock.unlock();
        // Taken off the queue however the store ends, as a file the threads worked on is.
        struct PopFront {
            CClassicAddPipeline& pipeline;
            ~PopFront()
            {
                const std::lock_guard<std::mutex> guard(pipeline.m_mutex);
                pipeline.m_jobs.pop_front();
            }
        };
        const PopFront pop{*this};
        return Written{WriteOnCaller(*job, stream, progress)};
    }
    ULONGLONG done = 0;
    for (;;) {
        job->changed.wait(lock, [&] { return !job->ready.empty() || job->finished; });
        if (job->ready.empty())
            break;
        Piece piece = std::move(job->ready.front());
        job->ready.pop_front();
        job->changed.notify_all();  // room in this file's queue
        lock.unlock();
        // Handed back on every way out, so a failed write strands no buffer.
        struct Back {
            CClassicAddPipeline& pipeline;
            std::unique_ptr<BYTE[]>& data;
            ~Back() { pipeline.GiveBack(std::move(data)); }
        };
        {
            const Back back{*this, piece.data};
            if (piece.bytes != 0)
                stream.WriteStoredBlocks(piece.data.get(), piece.bytes);
            done += piece.got;
            progress(done);
        }
        lock.lock();
    }
    m_jobs.pop_front();
    if (job->error)
        std::rethrow_exception(job->error);
    return Written{job->read};
}

ULONGLONG CClassicAddPipeline::WriteOnCaller(Job& job, CBrellikFile& stream,
                                             const std::function<void(ULONGLONG)>& progress)
{
    if (!m_callerPiece)
        m_callerPiece.reset(new BYTE[kPiece]);
    BYTE* const data = m_callerPiece.get();
    ULONGLONG read = 0;
    for (bool last = false; !last;) {
        // The same pieces the threads would make, so the bytes are the same.
        const UINT got = job.source.file->Read(data, kPiece);
        read += got;
        last = got < kPiece || read > job.source.expected;
        const UINT bytes = PaddedPiece(data, got);
        (void)job.source.key->Encrypt(data, bytes);  // whole blocks: cannot fail
        if (bytes != 0)
            stream.WriteStoredBlocks(data, bytes);
        progress(read);
    }
    return read;
}
