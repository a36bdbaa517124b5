// Long work on a thread of its own, and calls from that thread back into the UI thread.
#pragma once

#include <functional>

// True on the thread that owns the widgets (or when there is no application object).
bool OnUiThread();

// Runs work on a worker thread and returns once it has ended, rethrowing whatever it threw.
// Meanwhile this thread goes on handling events, so the windows keep painting and the dialogs
// the work asks for can run here.
void RunOnWorker(const std::function<void()>& work);

// Runs call on the UI thread and waits for it: at once when already there, otherwise queued to
// the UI thread's event loop while the calling thread blocks. Rethrows what call threw. Only the
// UI thread and work that RunOnWorker runs may call it, and only with a call to make: anything
// else is a fault of the program, which a debug build stops at.
void CallOnUiThread(const std::function<void()>& call);

template <class Result> Result CallOnUiThreadFor(const std::function<Result()>& call)
{
    Result result{};
    CallOnUiThread([&] { result = call(); });
    return result;
}
