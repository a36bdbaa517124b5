// New files of a classic store (and an ".Enc" file) read, encrypted and written side by side:
// each file is its own CBC chain, so several are encrypted at once on a fixed set of threads
// while the caller writes the finished pieces in record order.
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

    // threads: how many files are read and encrypted at once, fixed for the life of the
    // pipeline (each has a reader and a cipher thread).
    explicit CClassicAddPipeline(unsigned threads);
    ~CClassicAddPipeline();
    CClassicAddPipeline(const CClassicAddPipeline&) = delete;
    CClassicAddPipeline& operator=(const CClassicAddPipeline&) = delete;

    // How many files may be in the pipeline at once, the one being written included.
    std::size_t Lookahead() const { return m_nLookahead; }
    // Hands in the next file, in record order; no more than Lookahead() may wait unwritten.
    void Submit(Source source);
    // Writes the oldest file handed in to stream as whole encrypted blocks, its torn tail padded
    // with zeros and encrypted as the stream would, telling progress the bytes done after each
    // piece. A read error of its source is thrown here, on the caller's thread.
    Written WriteNext(CBrellikFile& stream, const std::function<void(ULONGLONG)>& progress);

private:
    struct Piece {
        std::unique_ptr<BYTE[]> data;
        UINT bytes = 0;  // encrypted: whole blocks, the padded tail included
        UINT got = 0;    // the source's bytes in it
    };
    struct Job {
        Source source;
        std::deque<Piece> raw;    // read, waiting for the cipher
        std::deque<Piece> ready;  // encrypted, waiting for the writer
        bool reading = false;     // a reader has taken it
        bool ciphering = false;   // a cipher thread has taken it
        bool readDone = false;
        bool finished = false;  // all its pieces are in ready, or it failed
        bool onCaller = false;  // small: read, encrypted and written by the writer itself
        ULONGLONG read = 0;
        std::exception_ptr error;
        // Wakes only the three threads that work on this file: its reader, its cipher thread
        // and the writer.
        std::condition_variable changed;
    };

    // Reading and ciphering are apart, so one large file is read while it is encrypted.
    void ReadWork();
    void CipherWork();
    void Read(Job& job);
    void Encrypt(Job& job);
    // A small file costs less to store on the writer's thread than to hand over twice.
    ULONGLONG WriteOnCaller(Job& job, CBrellikFile& stream, const std::function<void(ULONGLONG)>& progress);
    // The next job in record order that no thread of the kind has taken; null when stopping.
    std::shared_ptr<Job> Take(bool Job::*taken);
    std::unique_ptr<BYTE[]> TakeBuffer(std::unique_lock<std::mutex>& lock);
    void GiveBack(std::unique_ptr<BYTE[]> buffer);

    std::mutex m_mutex;
    std::condition_variable m_jobAdded;       // for threads waiting for a file to take
    std::condition_variable m_bufferFreed;    // for a reader waiting for a buffer
    std::deque<std::shared_ptr<Job>> m_jobs;  // in record order; the front is being written
    std::vector<std::unique_ptr<BYTE[]>> m_free;
    std::unique_ptr<BYTE[]> m_callerPiece;  // the writer's own, for the files it stores itself
    std::size_t m_nBuffers = 0;             // made so far, never more than the bound
    std::size_t m_nBufferBound;
    std::size_t m_nLookahead;
    bool m_bStop = false;
    std::vector<std::thread> m_threads;
};
