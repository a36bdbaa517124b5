// The commands: each opens or starts a vault document and calls its operations; the document
// reports through the seam, and the terminal turns that into error lines and the exit status.
#include "Commands.h"

#include "CatalogueOutput.h"
#include "MountCommand.h"
#include "StrongCosts.h"
#include <VaultInspection.h>

#include <BrellikDoc.h>
#include <ExtractEngine.h>
#include <FileHash.h>
#include <PrintableName.h>
#include <SafePath.h>
#include <VaultRecords.h>
#include <strong/StrongFormat.h>
#include <framework/Cancel.h>
#include <framework/DirectoryHandle.h>
#include <framework/FileIdentity.h>
#include <framework/FileSystem.h>
#include <framework/OutputFile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Operands = std::vector<std::string>;

int Usage(const std::string& command, const std::string& message)
{
    PrintError(CString(), CString(command + ": " + message + " (see brellik-cli " + command + " --help)"));
    return kExitUsage;
}

// The status once a command has run: what the seam saw, or failed when the command knows it
// failed without the document having said so.
int Finish(CTerminalUserInterface& ui, bool succeeded)
{
    if (ui.Status() != kExitOk)
        return ui.Status();
    return succeeded ? kExitOk : kExitFailed;
}

// Runs a step at the command boundary: the framework's exceptions become error lines.
bool Guarded(CTerminalUserInterface& ui, const std::function<bool()>& step)
{
    try {
        return step();
    } catch (const CException& e) {
        ui.ReportException(e);
    } catch (const std::bad_alloc&) {
        ui.ReportError(ui.Subject(), "out of memory");
    }
    return false;
}

// The text settings of the command line: the vault's code page and the form of new passwords.
// The options that say how the document takes a vault: its text and an older state accepted.
void ApplyTextOptions(CBrellikDoc& doc, const Invocation& inv)
{
    doc.SetAcceptOlderState(inv.Has("accept-older"));
    if (inv.Has("codepage"))
        doc.SetCodePage(inv.Value("codepage"));
    const std::string encoding = inv.Value("password-encoding");
    if (encoding == "utf-8")
        doc.m_passwordEncoding = PasswordEncoding::utf8;
    else if (encoding == "codepage")
        doc.m_passwordEncoding = PasswordEncoding::codePage;
}

// Opens an existing vault, for changing (locked) or only for reading; false (reported) when it
// is missing, in use by another writer or does not open.
bool OpenVault(CBrellikDoc& doc, CTerminalUserInterface& ui, const std::string& path, bool forChange = false)
{
    doc.SetOpenForChange(forChange);
    doc.SetChangeRequired(forChange);
    doc.SetStrongKdf(NewVaultStrongKdf());  // what a strong vault's costs are measured against
    ui.SetSubject(CString(path));
    const FileStatus status = AfxGetFileStatus(path.c_str());
    if (!status.exists) {
        ui.ReportError(CString(path), std::strerror(ENOENT));
        return false;
    }
    if (!status.isRegular) {
        ui.ReportError(CString(path), "not a regular file");
        return false;
    }
    const bool opened = Guarded(ui, [&] { return doc.OpenDocumentFile(path.c_str()) != FALSE; });
    if (!opened && ui.Status() == kExitOk && !AfxIsCancelRequested())
        ui.ReportError(CString(path), "the vault could not be opened");
    return opened;
}

bool AllDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The record that ENTRY names: an index, or a stored path. -1 (reported) when none or several.
int ResolveEntry(const CBrellikDoc& doc, CTerminalUserInterface& ui, const std::string& vault, const std::string& entry)
{
    if (AllDigits(entry)) {
        const long long index = entry.size() > 18 ? LLONG_MAX : std::atoll(entry.c_str());
        if (index >= doc.m_files.GetSize()) {
            ui.ReportError(CString(vault), CString("no file with index " + entry));
            return -1;
        }
        return static_cast<int>(index);
    }
    const std::vector<int> found = FindFileRecords(doc, CString(entry));
    if (found.empty()) {
        ui.ReportError(CString(vault), CString("no file " + entry));
        return -1;
    }
    if (found.size() > 1) {
        std::string which;
        for (int i : found)
            which += (which.empty() ? "" : ", ") + std::to_string(i);
        ui.ReportError(CString(vault), CString(entry + " names several files (indexes " + which + "); give an index"));
        return -1;
    }
    return found.front();
}

int RunList(const Invocation& inv, CTerminalUserInterface& ui)
{
    if (inv.operands.size() != 1)
        return Usage(inv.command, inv.operands.empty() ? "missing VAULT" : "too many operands");
    CBrellikDoc doc;
    ApplyTextOptions(doc, inv);
    if (!OpenVault(doc, ui, inv.operands[0]))
        return Finish(ui, false);
    const unsigned version = doc.FileVersion();
    if (inv.Has("json"))
        WriteCatalogueJson(doc, version, stdout);
    else
        WriteCatalogueText(doc, stdout);
    return Finish(ui, true);
}

int RunAdd(const Invocation& inv, CTerminalUserInterface& ui)
{
    if (inv.operands.size() < 2)
        return Usage(inv.command, inv.operands.empty() ? "missing VAULT" : "missing PATH");
    const std::string& vault = inv.operands[0];
    CBrellikDoc doc;
    ApplyTextOptions(doc, inv);
    doc.SetStrongKdf(NewVaultStrongKdf());
    const FileStatus status = AfxGetFileStatus(vault.c_str());
    if (status.exists) {
        if (inv.Has("strong")) {
            ui.ReportError(CString(vault), "the vault exists: --strong only creates a new vault (brellik-cli passwd "
                                           "--strong converts an existing one)");
            return Finish(ui, false);
        }
        if (!OpenVault(doc, ui, vault, true))
            return Finish(ui, false);
    } else {
        // A new vault: the first save creates it under this name with a new password.
        ui.SetSubject(CString(vault));
        doc.OnNewDocument();
        doc.SetPathName(vault.c_str(), false);
        doc.SetNewVaultStrong(inv.Has("strong"));
        ui.SetSaveFileName(CString(vault));
    }
    doc.m_duplicatePolicy = inv.Has("replace")         ? CBrellikDoc::DuplicatePolicy::replace
                            : inv.Has("keep-both")     ? CBrellikDoc::DuplicatePolicy::keepBoth
                            : inv.Has("skip-existing") ? CBrellikDoc::DuplicatePolicy::skip
                                                       : CBrellikDoc::DuplicatePolicy::ask;
    bool allAdded = true;
    std::vector<CString> paths;
    for (std::size_t i = 1; i < inv.operands.size(); ++i) {
        const std::string& path = inv.operands[i];
        if (!AfxGetFileStatus(path.c_str()).exists) {
            ui.ReportError(CString(inv.operands[i]), std::strerror(ENOENT));
            allAdded = false;
            continue;
        }
        paths.emplace_back(path);
    }
    if (paths.empty())
        return Finish(ui, false);
    // All operands go in with one save, however many there are.
    const bool added = Guarded(ui, [&] { return doc.AddFiles(paths) != FALSE; });
    if (doc.IsModified()) {
        if (ui.Status() == kExitOk && !AfxIsCancelRequested())
            ui.ReportError(CString(vault), "the vault was not saved");
        return Finish(ui, false);
    }
    return Finish(ui, allAdded && added);
}

int ExtractToStandardOutput(CBrellikDoc& doc, CTerminalUserInterface& ui, const std::string& vault, int index);
int ExtractIntoFolder(CBrellikDoc& doc, CTerminalUserInterface& ui, const std::string& vault, int index,
                      const CString& folder);

int RunExtract(const Invocation& inv, CTerminalUserInterface& ui)
{
    if (inv.operands.size() != 2)
        return Usage(inv.command, inv.operands.size() < 2 ? "missing VAULT or ENTRY" : "too many operands");
    if (!inv.Has("output") || inv.Value("output").empty())
        return Usage(inv.command, "missing -o DEST");
    const std::string& vault = inv.operands[0];
    CBrellikDoc doc;
    ApplyTextOptions(doc, inv);
    if (!OpenVault(doc, ui, vault))
        return Finish(ui, false);
    const int index = ResolveEntry(doc, ui, vault, inv.operands[1]);
    if (index < 0)
        return Finish(ui, false);

    std::string destination = inv.Value("output");
    if (destination == "-")
        return ExtractToStandardOutput(doc, ui, vault, index);
    if (AfxGetFileStatus(destination.c_str()).isDirectory)
        return ExtractIntoFolder(doc, ui, vault, index, CString(destination));
    ui.SetSubject(CString(destination));
    const bool extracted = Guarded(ui, [&] { return doc.ExtractFile(index, CString(destination)) != FALSE; });
    if (!extracted && ui.Status() == kExitOk && !AfxIsCancelRequested())
        ui.ReportOutcome(doc.GetLastOutcome());
    return Finish(ui, extracted);
}

// One entry into a folder under its stored name, by the rules of every extraction into a folder;
// a file or link already at the name is replaced, as at a named DEST.
int ExtractIntoFolder(CBrellikDoc& doc, CTerminalUserInterface& ui, const std::string& vault, int index,
                      const CString& folder)
{
    CDirectoryHandle dir;
    if (const COutcome opened = OpenExtractFolder(folder, dir, folder); opened.Failed()) {
        ui.ReportOutcome(opened);
        return Finish(ui, false);
    }
    (void)COutputFile::RemoveStalePartials(dir);  // what a killed run left there
    doc.m_existingFilePolicy = CBrellikDoc::ExistingFilePolicy::overwrite;
    CExtractReport report;
    CExtractEngine engine(doc, report, CExtractEngine::Question::yesNo);
    CExtractEngine::Step step = CExtractEngine::Step::failed;
    Guarded(ui, [&] {
        step = engine.Extract(index, dir, folder, StoredPathOf(doc, index));
        return true;
    });
    const std::string entry = "the stored name of entry " + std::to_string(index);
    if (step == CExtractEngine::Step::leftOut) {
        ui.ReportError(CString(vault), CString(entry + " is not safe to write here; give a file name with -o"));
        return Finish(ui, false);
    }
    if (!engine.HostName().IsEmpty() && engine.HostName() != doc.m_files[index].m_strName)
        ui.ReportNotice(CString(vault),
                        entry + " is too long for the file system; it is extracted as " + engine.HostName().str());
    if (report.HasProblems())
        ui.ReportOutcome(report.Problems(folder));
    return Finish(ui, step == CExtractEngine::Step::extracted);
}

int ExtractToStandardOutput(CBrellikDoc& doc, CTerminalUserInterface& ui, const std::string& vault, int index)
{
    // "-o - > v.brl" would have the shell empty the vault before anything is read; the same
    // file through another name must not be written while it is read either.
    if (AfxGetFileIdentity(STDOUT_FILENO).SameFile(AfxGetPathIdentity(vault.c_str()))) {
        ui.ReportError(CString(vault), "standard output is the vault itself");
        return Finish(ui, false);
    }
    CFile stream;
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        ui.ReportError(CString("standard output"), std::strerror(errno));
        return Finish(ui, false);
    }
    stream.Attach(fd, "standard output");
    ui.SetSubject(CString("standard output"));
    const bool extracted = Guarded(ui, [&] {
        if (doc.ExtractFileTo(index, stream, StoredPathOf(doc, index)) == FALSE)
            return false;
        stream.Close();
        return true;
    });
    if (!extracted && ui.Status() == kExitOk)
        ui.ReportOutcome(doc.GetLastOutcome());
    return Finish(ui, extracted);
}

int RunExtractAll(const Invocation& inv, CTerminalUserInterface& ui)
{
    if (inv.operands.size() != 2)
        return Usage(inv.command, inv.operands.size() < 2 ? "missing VAULT or DIR" : "too many operands");
    const std::string& vault = inv.operands[0];
    const std::string& dir = inv.operands[1];
    // Before the password is asked: a folder that is not there is told at once.
    CDirectoryHandle folder;
    if (const COutcome opened = OpenExtractFolder(CString(dir), folder, CString(dir)); opened.Failed()) {
        ui.ReportOutcome(opened);
        return Finish(ui, false);
    }
    CBrellikDoc doc;
    ApplyTextOptions(doc, inv);
    if (!OpenVault(doc, ui, vault))
        return Finish(ui, false);
    doc.m_existingFilePolicy = inv.Has("overwrite")       ? CBrellikDoc::ExistingFilePolicy::overwrite
                               : inv.Has("skip-existing") ? CBrellikDoc::ExistingFilePolicy::skip
                                                          : CBrellikDoc::ExistingFilePolicy::ask;
    const bool createVaultFolder = !inv.Has("no-vault-folder");
    const bool done =
        Guarded(ui, [&] { return doc.ExtractAll(CString(dir), createVaultFolder ? TRUE : FALSE) != FALSE; });
    if (!done && ui.Status() == kExitOk && !AfxIsCancelRequested())
        ui.ReportError(CString(dir), "the vault's files could not be extracted");  // ExtractAll tells why
    return Finish(ui, done);
}

int RunDelete(const Invocation& inv, CTerminalUserInterface& ui)
{
    if (inv.operands.size() < 2)
        return Usage(inv.command, inv.operands.empty() ? "missing VAULT" : "missing ENTRY");
    const std::string& vault = inv.operands[0];
    CBrellikDoc doc;
    ApplyTextOptions(doc, inv);
    if (!OpenVault(doc, ui, vault, true))
        return Finish(ui, false);
    std::vector<int> indexes;
    for (std::size_t i = 1; i < inv.operands.size(); ++i) {
        const int index = ResolveEntry(doc, ui, vault, inv.operands[i]);
        if (index < 0)
            return Finish(ui, false);  // nothing is deleted unless every entry is found
        indexes.push_back(index);
    }
    Guarded(ui, [&] { return doc.DeleteEntries(indexes) != FALSE; });
    if (doc.IsModified()) {
        if (ui.Status() == kExitOk && !AfxIsCancelRequested())
            ui.ReportError(CString(vault), "the vault was not saved");
        return Finish(ui, false);
    }
    return Finish(ui, true);
}

int RunCompact(const Invocation& inv, CTerminalUserInterface& ui)
{
    if (inv.operands.size() != 1)
        return Usage(inv.command, inv.operands.empty() ? "missing VAULT" : "too many operands");
    const std::string& vault = inv.operands[0];
    CBrellikDoc doc;
    ApplyTextOptions(doc, inv);
    if (!OpenVault(doc, ui, vault, true))
        return Finish(ui, false);
    return Finish(ui, Guarded(ui, [&] { return doc.Compact() != FALSE; }));
}

int RunVerify(const Invocation& inv, CTerminalUserInterface& ui)
{
    if (inv.operands.size() != 1)
        return Usage(inv.command, inv.operands.empty() ? "missing VAULT" : "too many operands");
    const std::string& vault = inv.operands[0];
    CBrellikDoc doc;
    ApplyTextOptions(doc, inv);
    if (!OpenVault(doc, ui, vault))
        return Finish(ui, false);
    VaultCheck check;
    const bool ran = Guarded(ui, [&] {
        auto progress = ui.CreateProgress(CString(vault));
        check = CheckVaultFile(doc, [&](int percent) { progress->SetProgress(percent); });
        return true;
    });
    if (!ran)
        return Finish(ui, false);
    if (!check.sound) {
        ui.ReportError(CString(vault), check.problem, kExitNotOpened);
        return Finish(ui, false);
    }
    if (doc.IsOlderThanSeen()) {
        ui.ReportError(CString(vault), "an older state than one seen of this vault before", kExitNotOpened);
        return Finish(ui, false);
    }
    std::printf("%s: OK (%d files, %d folders)\n", PrintableText(vault).c_str(), doc.m_files.GetSize(),
                doc.m_folders.GetSize());
    return Finish(ui, true);
}

int RunPasswd(const Invocation& inv, CTerminalUserInterface& ui)
{
    if (inv.operands.size() != 1)
        return Usage(inv.command, inv.operands.empty() ? "missing VAULT" : "too many operands");
    const std::string& vault = inv.operands[0];
    CBrellikDoc doc;
    ApplyTextOptions(doc, inv);
    doc.SetStrongKdf(NewVaultStrongKdf());
    if (!OpenVault(doc, ui, vault, true))
        return Finish(ui, false);
    if (doc.IsReadOnly()) {
        ui.ReportError(CString(vault), CString("the vault is open read-only: ") + doc.GetReadOnlyReason());
        return Finish(ui, false);
    }
    CString password;
    std::string problem;
    if (!ui.ReadNewPassword(inv.Value("new-password-file"), password, problem)) {
        ui.ReportError(CString(vault), CString(problem));
        return Finish(ui, false);
    }
    const bool changed =
        Guarded(ui, [&] { return doc.ChangePassword(password, inv.Has("strong"), inv.Has("rekey")) != FALSE; });
    password.SecureEmpty();
    if (!changed) {
        if (ui.Status() == kExitOk && !AfxIsCancelRequested())
            ui.ReportError(CString(vault), "the password was not changed");
        return Finish(ui, false);
    }
    return Finish(ui, true);
}

// sha1sum's form for names with a backslash or a line break: the line starts with a backslash
// and those characters of the name are escaped.
bool NeedsEscape(const std::string& name) { return name.find_first_of("\\\n\r") != std::string::npos; }

std::string EscapedName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Standard input is hashed through a descriptor of its own, so that closing the file leaves it open.
std::vector<BYTE> HashStandardInput(CBrellikDigest::Algorithm algorithm)
{
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        AfxThrowFileException(CFileException::CauseFromErrno(errno), errno, "-");
    CFile in;
    in.Attach(fd, "-");
    return HashFile(in, algorithm);
}

int RunHash(const Invocation& inv, CTerminalUserInterface& ui)
{
    if (inv.operands.empty())
        return Usage(inv.command, "missing FILE");
    const auto algorithm = inv.Has("sha512") ? CBrellikDigest::Algorithm::sha512 : CBrellikDigest::Algorithm::sha1;
    const bool textForm = inv.Has("text-form");
    for (const std::string& name : inv.operands) {
        if (AfxIsCancelRequested())
            break;
        std::vector<BYTE> digest;
        try {
            digest = name == "-" ? HashStandardInput(algorithm) : HashFile(CString(name), algorithm);
        } catch (const CUserException&) {
            break;
        } catch (const CFileException& e) {
            ui.ReportError(CString(name), std::strerror(e.m_lOsError));
            continue;
        }
        const std::string text =
            (textForm ? CBrellikDigest::TextForm(algorithm, digest) : CBrellikDigest::Hex(digest)).str();
        const bool escape = NeedsEscape(name);
        std::printf("%s%s  %s\n", escape ? "\\" : "", text.c_str(), escape ? EscapedName(name).c_str() : name.c_str());
    }
    return Finish(ui, true);
}

int RunSingleFile(const Invocation& inv, CTerminalUserInterface& ui, bool encrypt)
{
    if (inv.operands.size() != 1)
        return Usage(inv.command, inv.operands.empty() ? "missing FILE" : "too many operands");
    const std::string& file = inv.operands[0];
    ui.SetSubject(CString(file));
    const FileStatus status = AfxGetFileStatus(file.c_str());
    if (!status.exists || !status.isRegular) {
        ui.ReportError(CString(file), status.exists ? "not a regular file" : std::strerror(ENOENT));
        return Finish(ui, false);
    }
    const std::string output = inv.Has("output") ? inv.Value("output") : file + (encrypt ? ".Enc" : ".Dec");
    if (output.empty())
        return Usage(inv.command, "missing OUT after -o");
    // '-' means standard output to extract; here it would silently become a file named '-'.
    if (output == "-")
        return Usage(inv.command, "-o - is not supported here; name a file (./- for a file named '-')");
    struct stat there {};
    if (!inv.Has("overwrite") && ::lstat(output.c_str(), &there) == 0 &&
        (S_ISREG(there.st_mode) || S_ISLNK(there.st_mode))) {
        ui.ReportError(CString(output), "already exists; give --overwrite to replace it");
        return Finish(ui, false);
    }
    CBrellikDoc doc;
    ApplyTextOptions(doc, inv);
    doc.OnNewDocument();
    doc.m_strToolOutput = CString(output);
    doc.m_existingFilePolicy =
        inv.Has("overwrite") ? CBrellikDoc::ExistingFilePolicy::overwrite : CBrellikDoc::ExistingFilePolicy::skip;
    ui.SetOpenFileName(CString(file));
    // A typo in the password that encrypts makes the copy unreadable; decrypting shows it.
    ui.SetConfirmNewPassword(encrypt);
    const bool done = Guarded(ui, [&] {
        if (encrypt)
            doc.OnToolsEncryptFile();
        else
            doc.OnToolsDecryptFile();
        return true;
    });
    return Finish(ui, done);
}

int RunMount(const Invocation& inv, CTerminalUserInterface& ui)
{
    if (inv.operands.size() != 2)
        return Usage(inv.command, inv.operands.empty()       ? "missing VAULT"
                                  : inv.operands.size() == 1 ? "missing DIR"
                                                             : "too many operands");
    const std::string& folder = inv.operands[1];
    const FileStatus there = AfxGetFileStatus(folder.c_str());
    if (!there.exists || !there.isDirectory) {
        ui.ReportError(CString(folder), std::strerror(there.exists ? ENOTDIR : ENOENT));
        return Finish(ui, false);
    }
    // Split off before anything runs on a thread: the server asks the password and mounts.
    const bool background = !inv.Has("foreground");
    if (background && !SplitOffMountServer(ui))
        return Finish(ui, false);
    CBrellikDoc doc;
    ApplyTextOptions(doc, inv);
    // A reader: a vault in use by a writer mounts from its snapshot.
    if (!OpenVault(doc, ui, inv.operands[0]))
        return Finish(ui, false);
    return ServeMount(doc, ui, folder, background);
}

}  // namespace

int RunCommand(const Invocation& inv, CTerminalUserInterface& ui)
{
    const std::string& c = inv.command;
    if (c == "list")
        return RunList(inv, ui);
    if (c == "add")
        return RunAdd(inv, ui);
    if (c == "extract")
        return RunExtract(inv, ui);
    if (c == "extract-all")
        return RunExtractAll(inv, ui);
    if (c == "delete")
        return RunDelete(inv, ui);
    if (c == "compact")
        return RunCompact(inv, ui);
    if (c == "verify")
        return RunVerify(inv, ui);
    if (c == "passwd")
        return RunPasswd(inv, ui);
    if (c == "hash")
        return RunHash(inv, ui);
    if (c == "encrypt")
        return RunSingleFile(inv, ui, true);
    if (c == "decrypt")
        return RunSingleFile(inv, ui, false);
    if (c == "mount")
        return RunMount(inv, ui);
    return Usage(c, "unknown command");
}
