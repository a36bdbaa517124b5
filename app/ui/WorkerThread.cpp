// A plain thread runs the work, since nothing of Qt runs on it; the hand-overs use standard
// mutexes so that every hand-over is visible to the thread checker as well.
#include "WorkerThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnWorker(const std::function<void()>& work)
{
    std::exception_ptr error;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        finished.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // An application that is quitting ends every loop early; the work still has to end here.
    while (!finished.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

void CallOnUiThread(const std::function<void()>& call)
{
    if (OnUiThread()) {
        call();
        return;
    }
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::exception_ptr error;
    std::unique_lock<std::mutex> lock(mutex);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            {
                // Taken once the worker waits: whatever it wrote before asking is seen here.
                const std::lock_guard<std::mutex> seen(mutex);
            }
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard<std::mutex> reply(mutex);
            done = true;
            answered.notify_one();  // under the lock: the waiter cannot leave before this returns
        },
        Qt::QueuedConnection);
    answered.wait(lock, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
}
