// Private copies of vault files handed to other applications: kept in a folder only this user
// can enter, removed when the vault closes or the program ends, and at the next start after a
// crash.
#pragma once

#include <framework/String.h>

class CPrivateCopies {
public:
    CPrivateCopies() = default;
    ~CPrivateCopies();
    CPrivateCopies(const CPrivateCopies&) = delete;
    CPrivateCopies& operator=(const CPrivateCopies&) = delete;

    // A new empty folder (mode 0700) for one copy, inside this process's private folder; empty
    // when none can be made.
    CString NewFolder();
    // Removes one folder NewFolder made, with the copy in it.
    void Remove(const CString& folder);
    // Removes every copy this process made, and its private folder.
    void RemoveAll();
    // This process's private folder, empty until the first copy.
    const CString& GetFolder() const { return m_strFolder; }

    // Where the private folders live: $XDG_RUNTIME_DIR, else the temporary folder.
    static CString BaseFolder();
    // Removes the private folders that processes which are gone left behind.
    static void RemoveStale();
    static void SetMode(const CString& path, unsigned mode);

private:
    CString m_strFolder;
    unsigned m_nNext = 0;
};
