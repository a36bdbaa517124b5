// New files of a classic store read, encrypted and written side by side: each file is its own
// CBC chain, so several are encrypted at once on a fixed set of threads while the caller writes
// the finished pieces in record order.
#pragma once

#include <brellik/BrellikEncoder.h>
#include <brellik/BrellikFile.h>
#include <framework/File.h>
#include <framework/String.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CClassicAddPipeline {
public:
    // One file to store: its source, open for reading, and a key whose chain starts afresh.
    struct Source {
        CString path;
        ULONGLONG expected = 0;  // the size the record gives; a file that grew is read one byte on
        std::unique_ptr<CFile> file;
        std::unique_ptr<CBrellikAESEncoder> key;
    };
    // What the writer learns of each file once all of it is written.
    struct Written {
        ULONGLONG read = 0;  // the bytes the source gave, to compare with the size expected
    };

    // threads: how many files are encrypted at once, fixed for the life of the pipeline.
    explicit CClassicAddPipeline(unsigned threads);
    ~CClassicAddPipeline();
    CClassicAddPipeline(const CClassicAddPipeline&) = delete;
    CClassicAddPipeline& operator=(const CClassicAddPipeline&) = delete;

    // How many files may be in the pipeline at once, the one being written included.
    std::size_t Lookahead() const { return m_workers.size() + 1; }
    // Hands in the next file, in record order; no more than Lookahead() may wait unwritten.
    void Submit(Source source);
    // Writes the oldest file handed in to stream as whole encrypted blocks, its torn tail padded
    // with zeros and encrypted as the stream would, telling progress the bytes done after each
    // piece. A read error of its source is thrown here, on the caller's thread.
    Written WriteNext(CBrellikFile& stream, const std::function<void(ULONGLONG)>& progress);

private:
    struct Piece {
        std::unique_ptr<BYTE[]> data;
        UINT bytes = 0;  // whole blocks, the padded tail included
        UINT got = 0;    // the source's bytes in it
    };
    struct Job {
        Source source;
        std::deque<Piece> ready;
        bool taken = false;
        bool finished = false;
        ULONGLONG read = 0;
        std::exception_ptr error;
    };

    void Work();
    void Encrypt(Job& job);
    std::unique_ptr<BYTE[]> TakeBuffer(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Job>> m_jobs;  // in record order; the front is being written
    std::vector<std::unique_ptr<BYTE[]>> m_free;
    std::size_t m_nBuffers = 0;  // made so far, never more than the bound
    std::size_t m_nBufferBound;
    bool m_bStop = false;
    std::vector<std::thread> m_workers;
};
