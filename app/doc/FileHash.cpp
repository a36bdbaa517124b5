// Hashing a file piece by piece with progress and cancel.
#include "FileHash.h"

#include <framework/Cancel.h>
#include <framework/Exceptions.h>

#include <cerrno>
#include <unistd.h>

namespace {

// Fills buffer like CFile::Read, but a read that a signal interrupts looks at the cancel request
// first: a hash of a terminal or a pipe that never ends must still stop on Ctrl-C.
UINT ReadPiece(CFile& file, BYTE* buffer, UINT size)
{
    UINT done = 0;
    while (done < size) {
        const ssize_t n = ::read(file.GetHandle(), buffer + done, size - done);
        if (n < 0 && errno == EINTR) {
            AfxCheckCancel();
            continue;
        }
        if (n < 0)
            AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, file.GetFilePath());
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

}  // namespace

std::vector<BYTE> HashFile(CFile& file, CBrellikDigest::Algorithm algorithm, const std::function<void(int)>& progress)
{
    const ULONGLONG total = file.GetLength();
    CBrellikDigest digest(algorithm);
    std::vector<BYTE> buffer(kHashFilePiece);
    ULONGLONG done = 0;
    int shown = -1;
    for (;;) {
        AfxCheckCancel();
        const UINT n = ReadPiece(file, buffer.data(), kHashFilePiece);
        digest.Update(buffer.data(), n);
        done += n;
        // Integer percentages: a completed run always ends at 100, an empty file at 0.
        const int percent = total == 0 ? 0 : static_cast<int>(done * 100 / total);
        if (percent != shown && progress) {
            progress(percent);
            shown = percent;
        }
        if (n < kHashFilePiece)
            break;
    }
    AfxCheckCancel();  // a cancel that came during the last piece still gives no digest
    return digest.Final();
}

std::vector<BYTE> HashFile(const CString& path, CBrellikDigest::Algorithm algorithm,
                           const std::function<void(int)>& progress)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error))
        throw error;
    return HashFile(file, algorithm, progress);
}
