// A program that misuses CallOnUiThread, so a test can see what it does: "foreign" calls it from
// a thread of its own, "empty" with nothing to call. Exits 0 when a build without checks still
// did the right thing (the call ran on the UI thread; an empty call threw), 1 when it did not.
#include <WorkerThread.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "empty") == 0) {
        try {
            CallOnUiThread(std::function<void()>());
        } catch (const std::bad_function_call&) {
            return 0;
        }
        return 1;
    }
    std::atomic<bool> done{false};
    bool onUiThread = false;
    std::thread foreign([&] {
        CallOnUiThread([&] { onUiThread = QThread::currentThread() == app.thread(); });
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    foreign.join();
    return onUiThread ? 0 : 1;
}
