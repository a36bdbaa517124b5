// The tool commands: File Hash, and encrypt or decrypt one file to a ".Enc" or ".Dec" sibling
// (or a chosen name). An output appears only when complete, never replaces anything but a
// regular file or a link, and is never the file being read.
#include "BrellikDoc.h"

#include "PasswordText.h"
#include "PrintableName.h"
#include "classic/ClassicAddPipeline.h"

#include <framework/DirectoryHandle.h>
#include <framework/FileSystem.h>
#include <framework/OutputFile.h>
#include <framework/UserInterface.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>

namespace {
constexpr UINT kPiece = 1u << 20;  // a multiple of 4096: only the last piece is padded

// The file a tool reads: a FIFO or device chosen by mistake is refused, never waited on.
void OpenInputOrThrow(CFile& file, const CString& path)
{
    CFileException error;
    if (!file.OpenRegularFile(path, &error))
        throw error;
}

// Clears a flag on every way out of a scope.
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
};

// The output a tool command would have written, refused: the sentence reads on from its name.
// The window's message is a pattern of its own, so that it translates whole; a terminal tells
// the detail after the name.
COutcome RefusedOutput(const CString& path, const CString& message, const char* detail)
{
    return AfxOutcome(OutcomeKind::refused, OutcomeSubject::destination, path, message, CString(detail));
}

COutcome Kept(const CString& path, const CString& shown)
{
    return AfxOutcome(OutcomeKind::refused, OutcomeSubject::destination, path,
                      AfxFormat(Brellik::Text("The file %s already exists; it was kept as it is."), shown.GetString()))
        .Styled(MB_OK | MB_ICONWARNING);
}
}  // namespace

void CBrellikDoc::OnToolsFileHash() { AfxGetUserInterface().RunHashTool(); }

bool CBrellikDoc::CreateToolOutput(COutputFile& out, const CString& path, const CString& source)
{
    const int slash = path.ReverseFind('/');
    const CString folder = slash < 0 ? CString(".") : slash == 0 ? CString("/") : path.Left(slash);
    const CString name = slash < 0 ? path : path.Mid(slash + 1);
    CDirectoryHandle dir;
    if (name.IsEmpty() || dir.OpenChosen(folder) != CDirectoryHandle::Result::opened)
        AfxThrowFileException(CFileException::badPath, name.IsEmpty() ? EISDIR : dir.GetError(), path);

    (void)COutputFile::RemoveStalePartials(dir);  // what a killed run left there
    const CString shown = PrintableName(path);
    const OutputTarget there = AfxProbeOutput(dir, name);
    bool replace = m_existingFilePolicy == ExistingFilePolicy::overwrite;
    if (!replace && (there == OutputTarget::regular || there == OutputTarget::symbolicLink)) {
        if (m_existingFilePolicy == ExistingFilePolicy::skip ||
            AfxGetUserInterface().AskReplace(shown, MB_YESNO) != IDYES) {
            if (m_existingFilePolicy == ExistingFilePolicy::skip)
                AfxReportOutcome(Kept(path, shown));
            return false;
        }
        replace = true;
    }
    const std::vector<FileIdentity> inputs{AfxGetPathIdentity(source)};
    CFileException error;
    switch (out.Create(dir, name, replace ? COutputFile::Existing::replace : COutputFile::Existing::refuse, inputs,
                       &error)) {
    case COutputFile::Refusal::none: return true;
    case COutputFile::Refusal::system: throw error;
    case COutputFile::Refusal::folder:
        AfxReportOutcome(RefusedOutput(
            path, AfxFormat(Brellik::Text("%s is a folder; nothing was written there."), shown.GetString()),
            "is a folder; nothing was written there."));
        return false;
    case COutputFile::Refusal::special:
        AfxReportOutcome(RefusedOutput(
            path,
            AfxFormat(Brellik::Text("%s is not a regular file (a FIFO, device or socket); it was not opened."),
                      shown.GetString()),
            "is not a regular file (a FIFO, device or socket); it was not opened."));
        return false;
    case COutputFile::Refusal::input:
        AfxReportOutcome(RefusedOutput(
            path,
            AfxFormat(Brellik::Text("%s is the file being read; it cannot also be the output."), shown.GetString()),
            "is the file being read; it cannot also be the output."));
        return false;
    case COutputFile::Refusal::exists: AfxReportOutcome(Kept(path, shown)); return false;
    }
    return false;
}

CBrellikAESEncoder* CBrellikDoc::CreateToolEncoder(const CString& file, PasswordPurpose purpose)
{
    if (!IsStrong())
        return CreateEncoder();  // a classic vault's key serves its tools
    // A strong vault's password keys no single file: a file under the cheap classic key would
    // test guesses at it without the password hash. The tool asks for a password of its own.
    CString text;
    if (!AfxGetUserInterface().AskPassword(purpose, AfxHostBaseName(file), text))
        AfxThrowUserException();
    const std::string vaultEncoding = m_strPasswordEncoding;
    std::unique_ptr<CBrellikAESEncoder> encoder;
    try {
        if (RefusePasswordText(text))
            AfxThrowUserException();
        encoder = EncoderForNewPassword(text);
    } catch (...) {
        text.SecureEmpty();
        m_strPasswordEncoding = vaultEncoding;
        throw;
    }
    text.SecureEmpty();
    m_strPasswordEncoding = vaultEncoding;
    return encoder.release();
}

void CBrellikDoc::OnToolsEncryptFile()
{
    CString source;
    if (!AfxGetUserInterface().AskOpenFileName(FileDialogOptions{Brellik::Text("Encrypt File"), "", ""}, source))
        return;
    CWaitCursor wait;
    auto in = std::make_unique<CFile>();
    OpenInputOrThrow(*in, source);
    const CString outputPath = m_strToolOutput.IsEmpty() ? source + ".Enc" : m_strToolOutput;
    COutputFile target;
    if (!CreateToolOutput(target, outputPath, source))
        return;
    // The pipeline encrypts the one chain while the file is read and the stream writes it.
    std::unique_ptr<CBrellikAESEncoder> key(CreateToolEncoder(source, PasswordPurpose::createVault));
    auto* streamKey = new CBrellikAESEncoder;
    *streamKey = *key;
    CBrellikFile out(streamKey);
    auto progress = AfxGetUserInterface().CreateProgress(PrintableName(source));
    // The stream writes through its own descriptor of the unnamed output, which the output's
    // Close then links in under its name.
    const int fd = ::fcntl(target.GetHandle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, outputPath);
    out.Attach(fd, outputPath);
    const ULONGLONG total = in->GetLength();
    out.Preallocate(out.GetPadedFileLength(total));
    CClassicAddPipeline pipeline(1);
    pipeline.Submit({source, ~ULONGLONG(0), std::move(in), std::move(key)});  // read to its end
    (void)pipeline.WriteNext(
        out, [&](ULONGLONG done) { total == 0 ? progress->SetProgress(0) : progress->SetProgress(done, total); });
    out.Close();
    target.Close();
}

void CBrellikDoc::OnToolsDecryptFile()
{
    CString source;
    if (!AfxGetUserInterface().AskOpenFileName(FileDialogOptions{Brellik::Text("Decrypt File"), "", ""}, source))
        return;
    CWaitCursor wait;
    const CString outputPath = m_strToolOutput.IsEmpty() ? source + ".Dec" : m_strToolOutput;
    COutputFile out;
    if (!CreateToolOutput(out, outputPath, source))
        return;
    auto progress = AfxGetUserInterface().CreateProgress(PrintableName(source));
    std::unique_ptr<CBrellikFile> in;
    {
        // Decrypting only reads: a file made elsewhere with an empty password must still open.
        FlagScope onlyReads(m_bPasswordOnlyReads);
        in = std::make_unique<CBrellikFile>(CreateToolEncoder(source, PasswordPurpose::openVault));
    }
    OpenInputOrThrow(*in, source);
    const ULONGLONG total = in->GetLength();
    std::unique_ptr<BYTE[]> buffer(new BYTE[kPiece]);
    ULONGLONG done = 0;
    for (;;) {
        const UINT got = in->Read(buffer.get(), kPiece);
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
    in->Close();
    out.Close();
}
