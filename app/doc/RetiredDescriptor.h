// Closing the last descriptor of a vault file that a save has replaced frees all of that file's
// blocks and cached pages, a tenth of a second for a few hundred MiB on a local disk. Nothing of
// it is needed any more, so the command that replaced it need not wait for it.
#pragma once

// Closes fd, which was open for reading only, on a thread of its own (here, when none can be
// started). Nothing else may use fd afterwards; its number is not reused before it is closed.
void CloseReadOnlyDescriptorLater(int fd);
