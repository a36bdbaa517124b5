// A plain thread runs the work, since nothing of Qt runs on it. Calls to the UI thread are
// handed over under a standard mutex and Qt is only woken, by name, so the thread checker sees
// every hand-over: Qt's own queue is invisible to it.
#include "WorkerThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {
struct PendingCall {
    const std::function<void()>* call;
    std::exception_ptr error;
    bool done = false;
};
std::mutex g_callsMutex;
std::condition_variable g_callAnswered;
std::deque<PendingCall*> g_calls;

void RunPendingCalls()
{
    for (;;) {
        PendingCall* pending = nullptr;
        {
            const std::lock_guard<std::mutex> lock(g_callsMutex);
            if (g_calls.empty())
                return;
            pending = g_calls.front();
            g_calls.pop_front();
        }
        std::exception_ptr error;
        try {
            (*pending->call)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(g_callsMutex);
            pending->error = error;
            pending->done = true;
        }
        g_callAnswered.notify_all();
    }
}

// Lives on the UI thread and runs the waiting calls there.
class CallRunner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void Run() { RunPendingCalls(); }
};

std::atomic<CallRunner*> g_runner{nullptr};

// Made on the UI thread with the application and gone with it, so a call never finds no one to
// run it there.
void MakeCallRunner()
{
    if (g_runner.load() != nullptr)
        return;
    auto* runner = new CallRunner(QCoreApplication::instance());
    QObject::connect(runner, &QObject::destroyed, [] { g_runner.store(nullptr); });
    g_runner.store(runner);
}

// Set on the threads RunOnWorker starts: their UI thread handles events until they end.
thread_local bool t_onWorker = false;
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(MakeCallRunner)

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
        t_onWorker = true;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        finished.store(true);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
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
    Q_ASSERT_X(call, "CallOnUiThread", "there is no call to make");
    if (OnUiThread()) {
        call();
        return;
    }
    // Any other thread could wait for ever: nothing makes the UI thread handle events for it.
    Q_ASSERT_X(t_onWorker, "CallOnUiThread", "called from a thread that RunOnWorker did not start");
    CallRunner* runner = g_runner.load();
    if (runner == nullptr) {
        // The application is ending: no window is left to touch, nor a thread to run it there.
        call();
        return;
    }
    PendingCall pending{&call, nullptr};
    std::unique_lock<std::mutex> lock(g_callsMutex);
    g_calls.push_back(&pending);
    QMetaObject::invokeMethod(runner, "Run", Qt::QueuedConnection);
    g_callAnswered.wait(lock, [&] { return pending.done; });
    if (pending.error)
        std::rethrow_exception(pending.error);
}

#include "WorkerThread.moc"
