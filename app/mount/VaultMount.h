// The open vault as a read-only folder: a FUSE mount of its tree that any program can read, the
// content decrypted piece by piece as it is asked for.
#pragma once

#include <framework/String.h>

#include <functional>
#include <memory>
#include <string>

class CBrellikDoc;
class CMountedVault;

class CVaultMount {
public:
    // Takes what it serves from doc, whose vault must be open and saved: the catalogue as
    // stored, the content through the document's own key (no second password hash), and the
    // vault file's modification time. The document may change or close afterwards; the mount
    // keeps showing the vault as it was. Valid() tells whether it could be taken.
    explicit CVaultMount(CBrellikDoc& doc);
    // Stops a mount that still runs.
    ~CVaultMount();
    CVaultMount(const CVaultMount&) = delete;
    CVaultMount& operator=(const CVaultMount&) = delete;

    bool Valid() const;

    // Lines for the log: damaged content, and why a mount ended. Set before Start; called from
    // the mount's threads. Without one, lines go to standard error.
    void SetLog(std::function<void(const std::string&)> log);
    // Called once, on the mount's thread, when the mount has ended for whatever reason
    // (Stop, `fusermount3 -u`, the kernel's abort). Set before Start.
    void SetOnEnded(std::function<void()> ended);

    // Mounts on directory (an existing empty folder) and serves it on threads of its own;
    // returns once programs see the tree there. False, with Error() saying why, when it
    // cannot be mounted.
    bool Start(const CString& directory);
    // Unmounts (lazily when files are still open, so nothing is left behind) and waits for the
    // mount's threads to end. Does nothing when not mounted; safe to call more than once.
    void Stop();
    // Waits until the mount has ended (Stop from another thread, or an unmount from outside).
    void Wait();
    bool IsMounted() const;

    const CString& Directory() const;
    const CString& Error() const;

    // Whether this system can mount at all: /dev/fuse and fusermount3 are present. When not,
    // why not is set.
    static bool Available(CString* why = nullptr);

private:
    std::unique_ptr<CMountedVault> m_p;
};
