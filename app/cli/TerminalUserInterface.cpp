// The terminal's side of the user-interface seam.
#include "TerminalUserInterface.h"

#include "LineReader.h"
#include "PasswordInput.h"

#include <PasswordText.h>
#include <PrintableName.h>
#include <framework/Cancel.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProgram = "brellik-cli";
// An answer to a question is a word; a longer line is no answer.
constexpr std::size_t kLongestAnswer = 256;

// The terminal state to put back when a signal ends the program while echo is off.
int g_ttyFd = -1;
termios g_savedTermios{};
volatile sig_atomic_t g_echoOff = 0;

extern "C" void RestoreTerminalAndDie(int sig)
{
    if (g_echoOff != 0) {
        (void)tcsetattr(g_ttyFd, TCSAFLUSH, &g_savedTermios);
        // The typed line never got its Enter: end it, so the shell's prompt starts a line.
        const ssize_t written = ::write(g_ttyFd, "\n", 1);
        (void)written;  // nothing more can be done about a failure here
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// The first line of a password file, an empty file being an empty password: kExitOk, or the
// status and the reason: usage when the file cannot be read, failed when its line is refused.
int ReadPasswordFile(const std::string& file, CSecretText& line, std::string& problem)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = file + ": " + std::strerror(errno);
        return kExitUsage;
    }
    const PasswordInput read = ReadPasswordLine(fd, line, problem);
    ::close(fd);
    switch (read) {
    case PasswordInput::read:
    case PasswordInput::nothing: return kExitOk;
    case PasswordInput::refused: problem = file + ": " + problem; return kExitFailed;
    case PasswordInput::failed: problem = file + ": " + problem; return kExitUsage;
    case PasswordInput::cancelled: problem = "interrupted"; return kExitUsage;
    }
    return kExitUsage;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = text.find('\n', start);
        lines.push_back(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos)
            return lines;
        start = cut + 1;
    }
}

class CTerminalProgress : public IProgressWindow {
public:
    explicit CTerminalProgress(const CString& text) : m_text(PrintableName(text)) {}
    ~CTerminalProgress() override
    {
        // Cancelled, the line stays where it stopped, ended, so the shell's prompt starts afresh.
        if (m_last >= 0)
            std::fputs(AfxIsCancelRequested() ? "\n" : "\r\x1b[K", stderr);
    }
    void ShowProgress(int percent) override
    {
        if (percent == m_last)
            return;
        m_last = percent;
        std::fprintf(stderr, "\r%s: %3d%%", m_text.GetString(), percent);
        std::fflush(stderr);
    }

private:
    CString m_text;
    int m_last = -1;
};

class CSilentProgress : public IProgressWindow {
public:
    void ShowProgress(int) override {}
};

}  // namespace

int ExitStatusOf(OutcomeKind kind)
{
    switch (kind) {
    case OutcomeKind::done:
    case OutcomeKind::cancelled: return kExitOk;  // a cancel's status comes from its signal
    case OutcomeKind::damaged:
    case OutcomeKind::notOpened: return kExitNotOpened;
    case OutcomeKind::refused:
    case OutcomeKind::outputFailed:
    case OutcomeKind::failed: break;
    }
    return kExitFailed;
}

void PrintError(const CString& file, const CString& message)
{
    // Names in either part may come from a vault: nothing in them may start a line or steer
    // the terminal.
    const std::string text = PrintableText(message.str());
    if (file.IsEmpty())
        std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
    else
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, PrintableText(file.str()).c_str(), text.c_str());
}

bool HaveTerminal()
{
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

CTerminalUserInterface::CTerminalUserInterface()
    : m_previous(AfxSetUserInterface(this)), m_bStderrIsTerminal(::isatty(STDERR_FILENO) == 1)
{
}

CTerminalUserInterface::~CTerminalUserInterface()
{
    m_strPassword.SecureEmpty();
    AfxSetUserInterface(m_previous);
}

int CTerminalUserInterface::PreparePassword(PasswordSource source, const std::string& file, std::string& problem)
{
    m_source = source;
    CSecretText line;
    switch (source) {
    case PasswordSource::terminal:
        if (!HaveTerminal()) {
            problem = "no terminal to ask for the password on; give --password-file FILE or --password-stdin";
            return kExitUsage;
        }
        return kExitOk;
    case PasswordSource::file:
        if (const int status = ReadPasswordFile(file, line, problem); status != kExitOk)
            return status;
        break;
    case PasswordSource::standardInput:
        switch (ReadPasswordLine(STDIN_FILENO, line, problem)) {
        case PasswordInput::read: break;
        case PasswordInput::refused: problem = "standard input: " + problem; return kExitFailed;
        case PasswordInput::nothing:
        case PasswordInput::failed:
        case PasswordInput::cancelled: problem = "no password could be read from standard input"; return kExitUsage;
        }
        break;
    }
    m_strPassword = CString(line.data(), line.size());
    WipePasswordText(line);
    m_bHavePassword = true;
    return kExitOk;
}

bool CTerminalUserInterface::ReadNewPassword(const std::string& file, CString& password, std::string& problem)
{
    if (!file.empty()) {
        CSecretText line;
        if (ReadPasswordFile(file, line, problem) != kExitOk)
            return false;
        password = CString(line.data(), line.size());
        WipePasswordText(line);
        return true;
    }
    if (!HaveTerminal()) {
        problem = "no terminal to ask for the new password on; give --new-password-file FILE";
        return false;
    }
    const CString name = m_strSubject.IsEmpty() ? CString("the vault") : m_strSubject;
    CString first;
    if (!ReadTerminalPassword(("New password for " + name + ": ").GetString(), first, problem)) {
        if (problem.empty())
            problem = "no new password was entered";
        return false;
    }
    CString second;
    std::string ignored;
    const bool same = ReadTerminalPassword("Repeat the new password: ", second, ignored) && second == first;
    second.SecureEmpty();
    if (!same) {
        first.SecureEmpty();
        problem = "the new passwords do not match";
        return false;
    }
    password = first;
    first.SecureEmpty();
    return true;
}

bool CTerminalUserInterface::ReadTerminalPassword(const char* prompt, CString& password, std::string& problem)
{
    password.SecureEmpty();
    problem.clear();
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    WriteAll(fd, prompt);
    termios saved{};
    const bool haveAttributes = tcgetattr(fd, &saved) == 0;
    constexpr int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction previous[4]{};
    if (haveAttributes) {
        g_ttyFd = fd;
        g_savedTermios = saved;
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndDie;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 4; ++i)
            (void)sigaction(kPromptSignals[i], &action, &previous[i]);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        quiet.c_lflag |= ICANON;
        g_echoOff = 1;
        (void)tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    CSecretText line;
    const PasswordInput read = ReadPasswordLine(fd, line, problem);
    if (read != PasswordInput::refused)
        problem.clear();  // the caller says that nothing was entered
    if (haveAttributes) {
        (void)tcsetattr(fd, TCSAFLUSH, &saved);
        g_echoOff = 0;
        for (int i = 0; i < 4; ++i)
            (void)sigaction(kPromptSignals[i], &previous[i], nullptr);
    }
    WriteAll(fd, "\n");
    ::close(fd);
    password = CString(line.data(), line.size());
    WipePasswordText(line);
    return read == PasswordInput::read;
}

bool CTerminalUserInterface::AskPassword(PasswordPurpose purpose, const CString& vaultName, CString& password)
{
    if (m_bHavePassword) {
        password = m_strPassword;
        return true;
    }
    if (m_source != PasswordSource::terminal) {
        // Prepared sources are read before the command runs; this is a second, unexpected ask.
        ReportError(m_strSubject, "no password available");
        AfxThrowUserException();
    }
    const bool confirm = purpose == PasswordPurpose::createVault && m_bConfirmNew;
    const CString name = !m_strSubject.IsEmpty()
                             ? PrintableName(m_strSubject)
                             : (vaultName.IsEmpty() ? CString("the file") : PrintableName(vaultName));
    const CString prompt = (confirm ? "New password for " : "Password for ") + name + ": ";
    CString first;
    std::string problem;
    if (!ReadTerminalPassword(prompt, first, problem)) {
        ReportError(m_strSubject, problem.empty() ? CString("no password was entered") : CString(problem));
        AfxThrowUserException();
    }
    if (confirm) {
        CString second;
        const bool same = ReadTerminalPassword("Repeat the password: ", second, problem) && second == first;
        second.SecureEmpty();
        if (!same) {
            first.SecureEmpty();
            ReportError(m_strSubject, "the passwords do not match");
            AfxThrowUserException();
        }
    }
    m_strPassword = first;
    first.SecureEmpty();
    m_bHavePassword = true;
    password = m_strPassword;
    return true;
}

void CTerminalUserInterface::ReportError(const CString& file, const CString& message, int status)
{
    PrintError(file, message);
    if (status > m_nStatus || m_nStatus == kExitOk)
        m_nStatus = status;
}

void CTerminalUserInterface::ReportNotice(const CString& file, const std::string& message)
{
    PrintError(file, CString(message));
}

OlderStateAnswer CTerminalUserInterface::AskOpenOlderState(const CString&, const CString& text)
{
    PrintError(CString(), "warning: " + text + " --accept-older takes it as the vault's current state.");
    return OlderStateAnswer::open;
}

int CTerminalUserInterface::MessageBox(const CString& text, UINT style)
{
    const UINT type = style & MB_TYPEMASK;
    if (type == MB_YESALLNOCANCEL)
        return AskQuestion(text, MB_YESNOCANCEL);  // asked one item at a time here
    if (type == MB_YESNO || type == MB_YESNOCANCEL)
        return AskQuestion(text, type);
    if ((style & 0xF0) == MB_ICONINFORMATION) {
        for (const std::string& line : SplitLines(text.str()))
            if (!line.empty())
                ReportNotice(m_strSubject, line);  // information is no failure: the status stays
        return IDOK;
    }
    ReportMessage(text);
    return IDOK;
}

void CTerminalUserInterface::ReportOutcome(const COutcome& outcome)
{
    const bool notice = !outcome.Failed();
    const auto tell = [&](const CString& file, const CString& message, OutcomeKind kind) {
        if (notice || kind == OutcomeKind::done || kind == OutcomeKind::cancelled)
            ReportNotice(file, message.str());
        else
            ReportError(file, message, ExitStatusOf(kind));
    };
    const CString subject = outcome.subjectName.IsEmpty() ? m_strSubject : outcome.subjectName;
    if (outcome.sections.empty()) {
        // A sentence and the reason under it: one line each, both naming the subject.
        for (const std::string& line : SplitLines(outcome.Detail().str()))
            if (!line.empty())
                tell(subject, CString(line), outcome.kind);
        return;
    }
    for (const COutcomeSection& section : outcome.sections) {
        const CString heading = section.heading.Left(section.heading.GetLength() - 1);  // without its ':'
        for (const COutcomeItem& item : section.items) {
            if (!item.name.IsEmpty())
                tell(item.name, item.detail, item.kind);
            else
                tell(subject, heading + ": " + item.line, item.kind);
        }
    }
}

int CTerminalUserInterface::AskReplace(const CString& shownPath, UINT type)
{
    if (!HaveTerminal()) {
        // Nobody to answer: the cautious answer, and the file is named.
        ReportError(shownPath, "already exists; give --overwrite or --skip-existing to decide");
        (void)type;
        return IDNO;
    }
    return IUserInterface::AskReplace(shownPath, type);
}

DuplicateChoice CTerminalUserInterface::AskDuplicate(const CString& shownPath, bool)
{
    ReportError(shownPath, "is already in the vault; give --replace, --keep-both or --skip-existing to decide");
    return {DuplicateAnswer::cancel, false};
}

int CTerminalUserInterface::AskQuestion(const CString& text, UINT type)
{
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Nobody to answer: the question becomes an error and the cautious answer.
        ReportError(m_strSubject, CString(SplitLines(text.str()).front()) + " (no terminal to answer on)");
        return type == MB_YESNOCANCEL ? IDCANCEL : IDNO;
    }
    std::string line;
    std::string shown;
    for (const std::string& part : SplitLines(text.str()))
        shown += (shown.empty() ? "" : "\n") + PrintableText(part);
    WriteAll(fd, shown + (type == MB_YESNOCANCEL ? " [y/n/C] " : " [y/N] "));
    const bool read = ReadLineFrom(fd, line, kLongestAnswer) == LineRead::line;
    ::close(fd);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (read && (line == "y" || line == "Y" || line == "yes"))
        return IDYES;
    if (type == MB_YESNOCANCEL && !(read && (line == "n" || line == "N" || line == "no")))
        return IDCANCEL;
    return IDNO;
}

void CTerminalUserInterface::ReportMessage(const CString& text)
{
    // A message that is no outcome: each of its lines an error line of the command's subject.
    for (const std::string& line : SplitLines(text.str()))
        if (!line.empty())
            ReportError(m_strSubject, CString(line));
}

void CTerminalUserInterface::ReportException(const CException& e)
{
    if (dynamic_cast<const CUserException*>(&e) != nullptr)
        return;
    if (const auto* fe = dynamic_cast<const CFileException*>(&e)) {
        const CString file = fe->m_strFileName.IsEmpty() ? m_strSubject : fe->m_strFileName;
        const CString message = fe->m_lOsError != 0 ? CString(std::strerror(fe->m_lOsError)) : e.GetErrorReason();
        ReportError(file, message, fe->m_cause == CFileException::endOfFile ? kExitNotOpened : kExitFailed);
        return;
    }
    if (const auto* ae = dynamic_cast<const CArchiveException*>(&e)) {
        ReportError(ae->m_strFileName.IsEmpty() ? m_strSubject : ae->m_strFileName, e.GetErrorReason(), kExitNotOpened);
        return;
    }
    ReportError(m_strSubject, e.GetErrorMessage());
}

bool CTerminalUserInterface::AskOpenFileName(const FileDialogOptions&, CString& path)
{
    if (m_strOpenFileName.IsEmpty())
        return false;
    path = m_strOpenFileName;
    return true;
}

bool CTerminalUserInterface::AskOpenFileNames(const FileDialogOptions&, std::vector<CString>&)
{
    return false;  // every path comes from the command line
}

bool CTerminalUserInterface::AskSaveFileName(const FileDialogOptions&, const CString&, CString& path)
{
    if (m_strSaveFileName.IsEmpty())
        return false;
    path = m_strSaveFileName;
    return true;
}

bool CTerminalUserInterface::OpenWithDefaultApplication(const CString&)
{
    return false;  // a terminal has no desktop to hand files to
}

bool CTerminalUserInterface::BrowseForFolder(const CString&, const CString&, CString&)
{
    return false;  // every folder comes from the command line
}

std::unique_ptr<IProgressWindow> CTerminalUserInterface::CreateProgress(const CString& text)
{
    if (m_bQuiet || !m_bStderrIsTerminal)
        return std::make_unique<CSilentProgress>();
    return std::make_unique<CTerminalProgress>(text);
}
