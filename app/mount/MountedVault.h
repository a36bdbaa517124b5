// What a mount holds while it runs: the tree, the vault's content, the FUSE session and the
// threads that serve it.
#pragma once

#include "MountTree.h"

#include <framework/String.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class CBrellikDoc;
class COpenRecord;
class IVaultContent;
struct fuse_session;

class CMountedVault {
public:
    explicit CMountedVault(CBrellikDoc& doc);
    ~CMountedVault();

    bool Valid() const { return m_content != nullptr; }
    bool Start(const CString& directory);
    void Stop();
    void Wait();
    bool IsMounted() const { return m_bMounted.load(); }

    // What the FUSE operations use (MountOperations.cpp).
    const CMountTree& Tree() const { return m_tree; }
    const std::shared_ptr<const IVaultContent>& Content() const { return m_content; }
    std::time_t MountTime() const { return m_mtime; }
    long MountTimeNanoseconds() const { return m_mtimeNanoseconds; }
    void Log(const std::string& line) const;
    void Initialised();
    // Files open through the mount: the ones still open when it ends are let go then, as the
    // kernel sends no release for them.
    void Opened(COpenRecord* record);
    void Released(COpenRecord* record);

    std::function<void(const std::string&)> m_log;
    std::function<void()> m_ended;
    CString m_strDirectory;
    CString m_strError;

private:
    void Serve();
    void Worker();
    void EndWorkers();

    CMountTree m_tree;
    std::shared_ptr<const IVaultContent> m_content;
    std::time_t m_mtime = 0;
    long m_mtimeNanoseconds = 0;

    fuse_session* m_session = nullptr;
    int m_nWake = -1;  // an eventfd that tells the workers to end
    std::thread m_serving;
    std::vector<std::thread> m_workers;
    std::atomic<bool> m_bMounted{false};

    std::mutex m_openMutex;
    std::unordered_map<COpenRecord*, std::unique_ptr<COpenRecord>> m_open;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bInitialised = false;
    bool m_bEnded = true;
};
