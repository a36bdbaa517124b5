// Helpers for tests that mount for real: whether this machine can, and whether a folder is a
// mount point now.
#pragma once

#include <chrono>
#include <functional>
#include <string>

// Whether path is a mount point of this process's namespace now.
bool IsMountPoint(const std::string& path);
// Detaches whatever is mounted on path, so that no test leaves a mount behind.
void ForceUnmount(const std::string& path);
// Waits up to timeout for condition, checking often; whether it came true.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(30));
