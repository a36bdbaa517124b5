// A folder held open by its descriptor. Everything below it is reached relative to it, one
// component at a time, so a symbolic link below it is never followed and a rename of a folder
// above it cannot redirect a write.
#pragma once

#include "framework/Export.h"
#include "framework/Types.h"

#include <string>
#include <vector>

class FRAMEWORK_API CDirectoryHandle {
public:
    enum class Result { opened, missing, symbolicLink, notFolder, failed };

    CDirectoryHandle() = default;
    ~CDirectoryHandle();
    CDirectoryHandle(CDirectoryHandle&& other) noexcept;
    CDirectoryHandle& operator=(CDirectoryHandle&& other) noexcept;
    CDirectoryHandle(const CDirectoryHandle&) = delete;
    CDirectoryHandle& operator=(const CDirectoryHandle&) = delete;

    // The folder the person chose: links on its path are followed, as they chose it so.
    Result OpenChosen(const char* path);
    // The child folder name (one component) of parent, never through a link.
    Result OpenChild(const CDirectoryHandle& parent, const char* name);
    // The same, creating the folder first when it does not exist.
    Result MakeChild(const CDirectoryHandle& parent, const char* name);
    // A relative path of components below parent, never through a link, creating missing
    // folders when create is set. The kernel resolves it beneath parent in one call where it
    // can (openat2); otherwise, and for creation, one component at a time.
    Result OpenBeneath(const CDirectoryHandle& parent, const std::vector<std::string>& components, bool create);

    bool IsOpen() const { return m_fd >= 0; }
    int GetDescriptor() const { return m_fd; }
    // errno of the last failed call.
    int GetError() const { return m_nError; }
    void Close();

private:
    Result Classify(int parentFd, const char* name, int err);

    int m_fd = -1;
    int m_nError = 0;
};
