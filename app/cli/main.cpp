// brellik-cli: password-protected file vaults from the shell.
#include "CancelSignals.h"
#include "CommandLine.h"
#include "Commands.h"
#include "TerminalUserInterface.h"

#include <BrellikVersion.h>
#include <brellik/BrellikProviders.h>
#include <framework/Cancel.h>
#include <framework/CoreDumps.h>
#include <framework/StandardDescriptors.h>

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    AfxKeepOutOfCoreDumps();  // before any secret is read
    if (!AfxOpenStandardDescriptors())
        return kExitFailed;  // nowhere safe to say so
    // Past a file size limit (ulimit -f) a write then fails with EFBIG, which is reported and
    // leaves the vault as it was, instead of the signal ending the process without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    Invocation inv;
    std::string error;
    if (!ParseCommandLine(argc, argv, inv, error)) {
        PrintError(CString(), CString(error + " (see brellik-cli --help)"));
        return kExitUsage;
    }
    if (!inv.command.empty() && !IsKnownCommand(inv.command)) {
        PrintError(CString(), CString("unknown command '" + inv.command + "' (see brellik-cli --help)"));
        return kExitUsage;
    }
    if (!CheckOptions(inv, error)) {
        PrintError(CString(), CString(error + " (see brellik-cli --help)"));
        return kExitUsage;
    }
    if (inv.Has("help")) {
        std::fputs(HelpText(inv.command).c_str(), stdout);
        return kExitOk;
    }
    if (inv.command.empty()) {
        if (inv.Has("version")) {
            const CBrellikProviders cores = BrellikCryptoProviders();
            std::printf("brellik-cli %s\ncipher core: %s\nSHA-1 core: %s\nSHA-512 core: %s\n", BRELLIK_VERSION,
                        cores.cipher, cores.sha1, cores.sha512);
            return kExitOk;
        }
        std::fputs(HelpText("").c_str(), stderr);
        return kExitUsage;
    }

    CTerminalUserInterface ui;
    ui.SetQuiet(inv.Has("quiet"));
    if (CommandTakesPassword(inv.command) && !inv.Has("help")) {
        const auto source = inv.Has("password-file")    ? CTerminalUserInterface::PasswordSource::file
                            : inv.Has("password-stdin") ? CTerminalUserInterface::PasswordSource::standardInput
                                                        : CTerminalUserInterface::PasswordSource::terminal;
        if (const int status = ui.PreparePassword(source, inv.Value("password-file"), error); status != kExitOk) {
            PrintError(CString(), CString(inv.command + ": " + error));
            return status;
        }
    }
    AfxClearCancel();
    InstallCancelSignals(inv.command);
    int status = RunCommand(inv, ui);
    if (const int sig = CancelSignal()) {
        PrintError(CString(), CString(inv.command + ": interrupted"));
        status = ExitStatusForSignal(sig);
    }
    std::fflush(stdout);
    if (std::ferror(stdout) != 0) {
        PrintError(CString(), "write error on standard output");
        return kExitFailed;
    }
    return status;
}
