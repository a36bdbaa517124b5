// Several files' chains encrypted at once, written in record order by the caller.
#include "ClassicAddPipeline.h"

#include <cstring>
#include <utility>

namespace {
constexpr UINT kPiece = 1u << 20;  // a multiple of the cipher block; one write each
constexpr std::size_t kDepth = 4;  // pieces a file may have ready ahead of the writer
}  // namespace

CClassicAddPipeline::CClassicAddPipeline(unsigned threads)
    // Each file in the pipeline holds at most its ready pieces and one being filled, and the
    // writer one: with this many buffers the worker of the file being written never waits for
    // one that only a later file could give back.
    : m_nBufferBound(((threads == 0 ? 1 : threads) + 1) * (kDepth + 1) + 1)
{
    for (unsigned i = 0; i < (threads == 0 ? 1u : threads); ++i)
        m_workers.emplace_back([this] { Work(); });
}

CClassicAddPipeline::~CClassicAddPipeline()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void CClassicAddPipeline::Submit(Source source)
{
    auto job = std::make_shared<Job>();
    job->source = std::move(source);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void CClassicAddPipeline::Work()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] {
                if (m_bStop)
                    return true;
                for (const std::shared_ptr<Job>& j : m_jobs)
                    if (!j->taken)
                        return true;
                return false;
            });
            if (m_bStop)
                return;
            for (const std::shared_ptr<Job>& j : m_jobs)
                if (!j->taken) {
                    job = j;
                    break;
                }
            job->taken = true;
        }
        Encrypt(*job);
    }
}

std::unique_ptr<BYTE[]> CClassicAddPipeline::TakeBuffer(std::unique_lock<std::mutex>& lock)
{
    m_changed.wait(lock, [&] { return m_bStop || !m_free.empty() || m_nBuffers < m_nBufferBound; });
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

void CClassicAddPipeline::Encrypt(Job& job)
{
    try {
        ULONGLONG read = 0;
        for (bool last = false; !last;) {
            std::unique_ptr<BYTE[]> buffer;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_bStop || job.ready.size() < kDepth; });
                buffer = TakeBuffer(lock);
                if (!buffer)
                    return;  // stopping: nobody will write this file
            }
            const UINT got = job.source.file->Read(buffer.get(), kPiece);
            read += got;
            // A file that grew is read one piece past its size, enough for the writer to see it.
            last = got < kPiece || read > job.source.expected;
            UINT bytes = got & ~15u;
            if (got != bytes) {
                // The torn tail is padded with zeros and continues the chain, as the stream pads
                // its last write.
                std::memset(buffer.get() + got, 0, bytes + 16 - got);
                bytes += 16;
            }
            (void)job.source.key->Encrypt(buffer.get(), bytes);  // whole blocks: cannot fail
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                job.ready.push_back(Piece{std::move(buffer), bytes, got});
                if (last) {
                    job.read = read;
                    job.finished = true;
                }
            }
            m_changed.notify_all();
        }
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            job.error = std::current_exception();
            job.finished = true;
        }
        m_changed.notify_all();
    }
}

CClassicAddPipeline::Written CClassicAddPipeline::WriteNext(CBrellikFile& stream,
                                                            const std::function<void(ULONGLONG)>& progress)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::shared_ptr<Job> job = m_jobs.front();
    ULONGLONG done = 0;
    for (;;) {
        m_changed.wait(lock, [&] { return !job->ready.empty() || job->finished; });
        if (job->ready.empty())
            break;
        Piece piece = std::move(job->ready.front());
        job->ready.pop_front();
        lock.unlock();
        m_changed.notify_all();  // room in this file's queue
        // Handed back to the free list on every way out, so a failed write strands no buffer.
        struct GiveBack {
            CClassicAddPipeline& pipeline;
            std::unique_ptr<BYTE[]>& data;
            ~GiveBack()
            {
                {
                    const std::lock_guard<std::mutex> hold(pipeline.m_mutex);
                    pipeline.m_free.push_back(std::move(data));
                }
                pipeline.m_changed.notify_all();
            }
        };
        {
            const GiveBack back{*this, piece.data};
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
