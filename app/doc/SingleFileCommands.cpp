// The tool commands: File Hash, and encrypt or decrypt one file to a ".Enc" or ".Dec" sibling.
#include "BrellikDoc.h"

#include "EncryptPieces.h"

#include <framework/UserInterface.h>

#include <memory>

namespace {
constexpr UINT kPiece = 1u << 20;  // a multiple of 4096: only the last piece is padded

void OpenOrThrow(CFile& file, const CString& path, UINT flags)
{
    CFileException error;
    if (!file.Open(path, flags, &error))
        throw error;
}
}  // namespace

void CBrellikDoc::OnToolsFileHash() { AfxGetUserInterface().RunHashTool(); }

void CBrellikDoc::OnToolsEncryptFile()
{
    CString source;
    if (!AfxGetUserInterface().AskOpenFileName(FileDialogOptions{"Encrypt File", "", ""}, source))
        return;
    CWaitCursor wait;
    CBrellikFile out(CreateEncoder());
    auto progress = AfxGetUserInterface().CreateProgress(source);
    // The output replaces an existing file of its name only once it is complete.
    OpenOrThrow(out, source + ".Enc", CFile::modeCreate | CFile::modeWrite);
    CFile in;
    OpenOrThrow(in, source, CFile::modeRead | CFile::typeBinary);
    const ULONGLONG total = in.GetLength();
    out.Preallocate(out.GetPadedFileLength(total));
    (void)EncryptPieces(
        in, out, total, ~ULONGLONG(0),
        [&](ULONGLONG done) { total == 0 ? progress->SetProgress(0) : progress->SetProgress(done, total); },
        [&](const BYTE* tail, UINT n) { out.Write(tail, n); });  // the stream pads the tail
    in.Close();
    out.Close();
}

void CBrellikDoc::OnToolsDecryptFile()
{
    CString source;
    if (!AfxGetUserInterface().AskOpenFileName(FileDialogOptions{"Decrypt File", "", ""}, source))
        return;
    CWaitCursor wait;
    CMirrorFile out;
    out.SetDurable(false);
    auto progress = AfxGetUserInterface().CreateProgress(source);
    OpenOrThrow(out, source + ".Dec", CFile::modeCreate | CFile::modeWrite);
    CBrellikFile in(CreateEncoder());
    OpenOrThrow(in, source, CFile::modeRead);
    const ULONGLONG total = in.GetLength();
    std::unique_ptr<BYTE[]> buffer(new BYTE[kPiece]);
    ULONGLONG done = 0;
    for (;;) {
        const UINT got = in.Read(buffer.get(), kPiece);
        if (got != 0)
            out.Write(buffer.get(), got);
        done += got;
        if (total == 0)
            progress->SetProgress(0);
        else
            progress->SetProgress(done, total);
        if (got != kPiece)
            break;
    }
    in.Close();
    out.Close();
}
