// Starting a file's disk writes (sync_file_range) makes the kernel walk its dirty pages and
// build the requests on the calling thread: for a large save that is a fifth of the writer's
// time. One thread of the process does it instead, so the writer only copies into the cache.
#pragma once

// Asks the thread to start the disk writes of what fd's file holds so far. fd stays the
// caller's: the thread works on a duplicate. A request for a file that one already waits for
// is dropped, since the waiting one will cover it. Advisory: nothing fails, and where no
// thread or duplicate can be had the writes start on the caller's thread.
void AfxStartWriteBackLater(int fd);
