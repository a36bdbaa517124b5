// One thread for the process, made at the first request and never stopped: it holds nothing
// but duplicates of descriptors, so it may be cut off at exit mid-request.
#include "WriteBackStarter.h"

#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

void StartWriteBack(int fd)
{
    // Advisory: where the file system cannot, the final flush does all the work.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

class CWriteBackStarter {
public:
    CWriteBackStarter()
    {
        std::thread([this] { Serve(); }).detach();
    }

    void Ask(int fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return;
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            for (const Request& waiting : m_requests)
                if (waiting.device == st.st_dev && waiting.inode == st.st_ino)
                    return;
        }
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            StartWriteBack(fd);
            return;
        }
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            m_requests.push_back({copy, st.st_dev, st.st_ino});
        }
        m_added.notify_one();
    }

private:
    struct Request {
        int fd;
        dev_t device;
        ino_t inode;
    };

    [[noreturn]] void Serve()
    {
        for (;;) {
            Request next{};
            {
                std::unique_lock<std::mutex> hold(m_mutex);
                m_added.wait(hold, [this] { return !m_requests.empty(); });
                next = m_requests.front();
                m_requests.pop_front();
            }
            StartWriteBack(next.fd);
            (void)::close(next.fd);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_added;
    std::deque<Request> m_requests;
};

CWriteBackStarter* Starter()
{
    try {
        static CWriteBackStarter* const starter = new CWriteBackStarter;  // lives as the process does
        return starter;
    } catch (...) {
        return nullptr;  // no thread to be had: the caller starts the writes itself
    }
}

}  // namespace

void AfxStartWriteBackLater(int fd)
{
    if (CWriteBackStarter* const starter = Starter())
        starter->Ask(fd);
    else
        StartWriteBack(fd);
}
