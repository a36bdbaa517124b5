// A process-wide request to stop the command that is running. A Cancel button or a signal sets
// it; the work sees it at its next progress point, which raises a CUserException, so every abort
// path (the safe save's rollback, removing a partial output) runs exactly as for any failure.
#pragma once

#include "framework/Export.h"

// Asks the running command to stop. reason is what the front end wants to remember (the CLI
// keeps the signal number for its exit status). Safe to call from a signal handler or any thread.
FRAMEWORK_API void AfxRequestCancel(int reason = 0) noexcept;
FRAMEWORK_API bool AfxIsCancelRequested() noexcept;
// The reason of the pending request, 0 when none or none was given.
FRAMEWORK_API int AfxGetCancelReason() noexcept;
// Forgets a request, before the next command starts.
FRAMEWORK_API void AfxClearCancel() noexcept;
// The progress point: throws CUserException when a cancel has been requested.
FRAMEWORK_API void AfxCheckCancel();

// The command's change is in place: the safe save has renamed the new vault over the old one, so
// a cancel asked for from now on cannot undo it and the front end reports the change as saved.
// Safe in a signal handler; AfxClearCancel forgets it.
FRAMEWORK_API void AfxNoteCommitted() noexcept;
FRAMEWORK_API bool AfxIsCommitted() noexcept;

// Test seam: runs inside AfxNoteCommitted, right after the rename, so a test can act at that
// moment. Production never installs one.
using CommitHook = void (*)(void* context);
FRAMEWORK_API void AfxSetCommitHook(CommitHook hook, void* context);
