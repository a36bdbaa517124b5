// The process-wide cancel request. Lock-free atomics only, so a signal handler may set it.
#include "framework/Cancel.h"

#include "framework/Exceptions.h"

#include <atomic>

namespace {
std::atomic<bool> g_requested{false};
std::atomic<int> g_reason{0};
std::atomic<bool> g_committed{false};
CommitHook g_commitHook = nullptr;
void* g_commitContext = nullptr;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");
}  // namespace

void AfxRequestCancel(int reason) noexcept
{
    g_reason.store(reason, std::memory_order_relaxed);
    g_requested.store(true, std::memory_order_release);
}

bool AfxIsCancelRequested() noexcept { return g_requested.load(std::memory_order_acquire); }

int AfxGetCancelReason() noexcept { return AfxIsCancelRequested() ? g_reason.load(std::memory_order_relaxed) : 0; }

void AfxClearCancel() noexcept
{
    g_requested.store(false, std::memory_order_release);
    g_reason.store(0, std::memory_order_relaxed);
    g_committed.store(false, std::memory_order_release);
}

void AfxCheckCancel()
{
    if (AfxIsCancelRequested())
        AfxThrowUserException();
}

void AfxNoteCommitted() noexcept
{
    g_committed.store(true, std::memory_order_release);
    if (g_commitHook != nullptr)
        g_commitHook(g_commitContext);
}

bool AfxIsCommitted() noexcept { return g_committed.load(std::memory_order_acquire); }

void AfxSetCommitHook(CommitHook hook, void* context)
{
    g_commitHook = hook;
    g_commitContext = context;
}
