// One save of a vault, from the decision of what its commit may replace to the commit or the
// abort: the expected identity of the target, the descriptor its kept attributes come from, and
// the stream that writes it. Dropping it releases all of them.
#pragma once

#include <framework/FileIdentity.h>
#include <framework/String.h>

#include <memory>

class CFile;
class CVaultSnapshot;

class CVaultSave {
public:
    // Decides what a save to path may replace; null (the person told) when it must not run.
    // documentPath is the vault's own name, for a vault that has no file yet.
    static std::unique_ptr<CVaultSave> Prepare(const char* path, const CString& documentPath,
                                               const CVaultSnapshot& snapshot);
    ~CVaultSave();
    CVaultSave(const CVaultSave&) = delete;
    CVaultSave& operator=(const CVaultSave&) = delete;

    const CString& Path() const { return m_strPath; }
    const FileIdentity& Expected() const { return m_expected; }
    int AttributesFrom() const { return m_nAttributesFrom; }
    // The stream that writes the new file, once the save has opened it.
    void SetStream(CFile* stream) { m_pStream = stream; }
    bool IsStream(const CFile* file) const { return file != nullptr && file == m_pStream; }

private:
    explicit CVaultSave(const char* path) : m_strPath(path) {}

    CString m_strPath;
    FileIdentity m_expected;
    int m_nTarget = -1;  // an existing file another name's save replaces, opened to read
    int m_nAttributesFrom = -1;
    CFile* m_pStream = nullptr;
};
// Tells that another program holds the vault's lock.
void ShowVaultInUse(const CString& path, long holder);
