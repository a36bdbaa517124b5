// Splitting and checking the command line. CLI11 reads the options; the messages, the rules
// of which option goes with which command and the help texts are the program's own.
#include "CommandLine.h"

#include <framework/CodePage.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct OptionInfo {
    const char* longName;
    char shortName;
    bool takesValue;
    // The commands that accept it, space-separated; "*" for every command, "" for none but
    // the bare program.
    const char* commands;
};

constexpr const char* kPasswordCommands = "list add extract extract-all delete verify passwd encrypt decrypt mount";

const std::array<OptionInfo, 18> kOptions{{
    {"help", 'h', false, "*"},
    {"version", 0, false, ""},
    {"quiet", 'q', false, "*"},
    {"password-file", 0, true, kPasswordCommands},
    {"password-stdin", 0, false, kPasswordCommands},
    {"json", 0, false, "list"},
    {"output", 'o', true, "extract encrypt decrypt"},
    {"no-vault-folder", 0, false, "extract-all"},
    {"overwrite", 0, false, "extract-all encrypt decrypt"},
    {"skip-existing", 0, false, "extract-all"},
    {"sha1", 0, false, "hash"},
    {"sha512", 0, false, "hash"},
    {"text-form", 0, false, "hash"},
    {"codepage", 0, true, kPasswordCommands},
    {"password-encoding", 0, true, "encrypt decrypt"},
    {"strong", 0, false, "add passwd"},
    {"new-password-file", 0, true, "passwd"},
    {"foreground", 'f', false, "mount"},
}};

constexpr std::array<const char*, 11> kCommands{"list",   "add",  "extract", "extract-all", "delete", "verify",
                                                "passwd", "hash", "encrypt", "decrypt",     "mount"};

const OptionInfo* FindLong(const std::string& name)
{
    for (const OptionInfo& o : kOptions)
        if (name == o.longName)
            return &o;
    return nullptr;
}

bool ListHas(const char* list, const std::string& word)
{
    if (std::strcmp(list, "*") == 0)
        return true;
    const std::string padded = std::string(" ") + list + " ";
    return padded.find(" " + word + " ") != std::string::npos;
}

}  // namespace

std::string Invocation::Value(const std::string& name) const
{
    const auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

bool ParseCommandLine(int argc, const char* const* argv, Invocation& out, std::string& error)
{
    out = Invocation();
    // Every option is known to the parser whatever the command; CheckOptions then says which
    // apply. The words that are not options, the command first, keep their order.
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    std::vector<std::pair<const OptionInfo*, CLI::Option*>> parsed;
    for (const OptionInfo& o : kOptions) {
        const std::string names =
            (o.shortName != 0 ? std::string("-") + o.shortName + "," : std::string()) + "--" + o.longName;
        CLI::Option* option = o.takesValue ? app.add_option(names) : app.add_flag(names);
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        parsed.emplace_back(&o, option);
    }
    std::vector<std::string> words;
    app.add_option("words", words);

    // A value missing at the end of the line is the one fault the parser stops at; the ones
    // before it are still told first, as they come earlier on the line.
    bool valueMissing = false;
    // "--name=" gives the empty value; the parser would take the next word instead.
    std::vector<std::string> args;
    for (int i = argc - 1; i > 0; --i) {
        const std::string arg = argv[i];
        const OptionInfo* option = arg.size() > 3 && arg.back() == '=' && arg.compare(0, 2, "--") == 0
                                       ? FindLong(arg.substr(2, arg.size() - 3))
                                       : nullptr;
        if (option != nullptr && option->takesValue) {
            args.emplace_back();
            args.push_back(arg.substr(0, arg.size() - 1));
        } else {
            args.push_back(arg);
        }
    }
    try {
        app.parse(args);
    } catch (const CLI::ArgumentMismatch&) {
        valueMissing = true;
    } catch (const CLI::ParseError&) {
        error = "the command line cannot be read";
        return false;
    }
    // What the parser left over is unknown options, and the '--' that ends them. It takes a
    // word such as "-5" for an operand; before '--' that is an option nobody knows.
    std::vector<std::string> unknown = app.remaining();
    unknown.erase(std::remove(unknown.begin(), unknown.end(), "--"), unknown.end());
    const auto optionsEnd = std::find(argv + 1, argv + argc, std::string("--"));
    for (const std::string& word : words)
        if (word.size() > 1 && word[0] == '-' && std::find(optionsEnd, argv + argc, word) == argv + argc)
            unknown.push_back(word);
    if (!unknown.empty()) {
        const std::string& word = unknown.front();
        error = word.compare(0, 2, "--") == 0 ? "unrecognised option '" + word.substr(0, word.find('=')) + "'"
                                              : "unrecognised option '" + word.substr(0, 2) + "'";
        return false;
    }
    for (const auto& [info, option] : parsed) {
        // A flag's results are what followed '=': "true" when nothing did.
        if (!info->takesValue && option->count() != 0 &&
            std::any_of(option->results().begin(), option->results().end(),
                        [](const std::string& r) { return r != "true"; })) {
            error = std::string("option '--") + info->longName + "' takes no value";
            return false;
        }
    }
    if (valueMissing) {
        const std::string last = argv[argc - 1];
        error = last.compare(0, 2, "--") == 0 ? "option '" + last + "' needs a value"
                                              : std::string("option '-") + last.back() + "' needs a value";
        return false;
    }
    for (const auto& [info, option] : parsed) {
        if (option->count() == 0)
            continue;
        // Given twice, the last one counts.
        out.options[info->longName] = info->takesValue ? option->results().back() : std::string();
    }
    if (!words.empty()) {
        out.command = words.front();
        out.operands.assign(words.begin() + 1, words.end());
    }
    return true;
}

bool IsKnownCommand(const std::string& command)
{
    return std::find(kCommands.begin(), kCommands.end(), command) != kCommands.end();
}

bool CommandTakesPassword(const std::string& command) { return ListHas(kPasswordCommands, command); }

bool CheckOptions(const Invocation& invocation, std::string& error)
{
    for (const auto& [name, value] : invocation.options) {
        const OptionInfo* option = FindLong(name);
        const bool allowed = invocation.command.empty() ? (name == "help" || name == "version" || name == "quiet")
                                                        : ListHas(option->commands, invocation.command);
        if (!allowed) {
            error = invocation.command.empty() ? "option '--" + name + "' needs a command"
                                               : invocation.command + ": option '--" + name + "' does not apply";
            return false;
        }
    }
    const auto exclusive = [&](const char* a, const char* b) {
        if (invocation.Has(a) && invocation.Has(b)) {
            error = invocation.command + ": give either --" + a + " or --" + b + ", not both";
            return false;
        }
        return true;
    };
    if (!(exclusive("password-file", "password-stdin") && exclusive("overwrite", "skip-existing") &&
          exclusive("sha1", "sha512")))
        return false;
    if (invocation.Has("codepage") && !AfxWindowsCodePage(invocation.Value("codepage"))) {
        error = invocation.command + ": --codepage takes a Windows code page (" + kWindowsCodePages + "), not '" +
                invocation.Value("codepage") + "'";
        return false;
    }
    const std::string encoding = invocation.Value("password-encoding");
    if (invocation.Has("password-encoding") && encoding != "utf-8" && encoding != "codepage") {
        error = invocation.command + ": --password-encoding is utf-8 or codepage, not '" + encoding + "'";
        return false;
    }
    return true;
}

std::string HelpText(const std::string& command)
{
    const std::string password = "  --password-file F  read the password from the first line of F\n"
                                 "  --password-stdin    read the password from the first line of standard input\n"
                                 "  --codepage NAME     the Windows code page of the vault's names and passwords\n"
                                 "                      (CP1252 unless given; CP1250 to CP1258, CP874, CP932,\n"
                                 "                      CP936, CP949, CP950)\n"
                                 "  -q, --quiet         show no progress\n";
    if (command == "list")
        return "Usage: brellik-cli list VAULT [--json]\n"
               "Lists the vault's files: index, size in bytes, folder, name.\n"
               "  --json              print the format and the folder and file tables as JSON\n" +
               password;
    if (command == "add")
        return "Usage: brellik-cli add VAULT PATH... [--strong]\n"
               "Adds files and folder trees at the vault's root, in order, with one save.\n"
               "Creates VAULT when it does not exist (the new password is asked twice).\n"
               "  --strong            create VAULT in the strong format (Argon2id and\n"
               "                      authenticated encryption; not readable by the Windows\n"
               "                      program); refused when VAULT exists\n" +
               password;
    if (command == "extract")
        return "Usage: brellik-cli extract VAULT ENTRY -o DEST\n"
               "Extracts one file. ENTRY is the index that list shows or the stored path,\n"
               "such as Docs\\Sub\\a.txt ('/' is accepted for '\\'; a leading separator makes a\n"
               "name of digits a path). DEST is a file name or an existing folder; '-' writes\n"
               "the content to standard output.\n"
               "  -o, --output DEST   where to write the file\n" +
               password;
    if (command == "extract-all")
        return "Usage: brellik-cli extract-all VAULT DIR [--no-vault-folder] [--overwrite | --skip-existing]\n"
               "Extracts every file into DIR/NAME, NAME being the vault's file name before \".brl\".\n"
               "  --no-vault-folder   extract straight into DIR\n"
               "  --overwrite         replace existing files without asking\n"
               "  --skip-existing     keep existing files without asking\n"
               "Without either, an existing file is a question on the terminal, or an error\n"
               "when there is no terminal.\n" +
               password;
    if (command == "delete")
        return "Usage: brellik-cli delete VAULT ENTRY...\n"
               "Deletes the files named by index or stored path, with one save.\n" +
               password;
    if (command == "verify")
        return "Usage: brellik-cli verify VAULT\n"
               "Checks the header, catalogue, trailer and lengths, and decrypts every block;\n"
               "in a strong vault every chunk of every file is authenticated.\n"
               "Exit status 3 when the vault does not open or is damaged.\n" +
               password;
    if (command == "passwd")
        return "Usage: brellik-cli passwd VAULT [--new-password-file F] [--strong]\n"
               "Changes the vault's password. The old password is given as for every command;\n"
               "the new one is asked twice on the terminal or read from F. A classic vault is\n"
               "encrypted again under the new password; a strong vault keeps its content and\n"
               "wraps its key anew. Until the new vault is complete the old one stays as it was.\n"
               "  --new-password-file F  read the new password from the first line of F\n"
               "  --strong            convert a classic vault to the strong format\n" +
               password;
    if (command == "hash")
        return "Usage: brellik-cli hash [--sha1 | --sha512] [--text-form] FILE...\n"
               "Prints each file's digest as sha1sum and sha512sum do ('-' is standard input).\n"
               "  --sha1              SHA-1 (the default)\n"
               "  --sha512            SHA-512\n"
               "  --text-form         the hash tool's text form instead of hexadecimal\n";
    if (command == "encrypt")
        return "Usage: brellik-cli encrypt FILE [-o OUT] [--overwrite] [--password-encoding utf-8|codepage]\n"
               "Writes FILE.Enc, FILE encrypted under the password (asked twice on a terminal).\n"
               "The .Enc format holds no check value: decrypting with a wrong password cannot be\n"
               "told from decrypting with the right one.\n"
               "  -o, --output OUT    write OUT instead of FILE.Enc\n"
               "  --overwrite         replace an existing output (kept by default)\n"
               "  --password-encoding utf-8|codepage\n"
               "                      the bytes of a non-ASCII password (by default the code\n"
               "                      page's when it holds every character, else UTF-8)\n" +
               password;
    if (command == "decrypt")
        return "Usage: brellik-cli decrypt FILE [-o OUT] [--overwrite] [--password-encoding utf-8|codepage]\n"
               "Writes FILE.Dec, the decryption of FILE, zero padding included. The .Enc format\n"
               "cannot tell a wrong password: the output is then noise, and no error is given.\n"
               "  -o, --output OUT    write OUT instead of FILE.Dec\n"
               "  --overwrite         replace an existing output (kept by default)\n"
               "  --password-encoding utf-8|codepage\n"
               "                      as for encrypt: the form the .Enc file was made with\n" +
               password;
    if (command == "mount")
        return "Usage: brellik-cli mount VAULT DIR [-f]\n"
               "Shows the vault's files read-only in the folder DIR, for any program to read;\n"
               "each read decrypts only what it needs. Returns once DIR shows them and goes on\n"
               "in the background; 'fusermount3 -u DIR', SIGTERM or SIGINT ends the mount.\n"
               "Nothing can be written, created, renamed or deleted there.\n"
               "  -f, --foreground    stay in front until the mount ends\n" +
               password;
    return "Usage: brellik-cli COMMAND [OPTION]... [OPERAND]...\n"
           "Password-protected file vaults from the shell.\n"
           "\n"
           "Commands:\n"
           "  list VAULT [--json]                     list the files of a vault\n"
           "  add VAULT PATH... [--strong]            add files and folder trees\n"
           "  extract VAULT ENTRY -o DEST             extract one file\n"
           "  extract-all VAULT DIR [--no-vault-folder] [--overwrite | --skip-existing]\n"
           "  delete VAULT ENTRY...                   delete files\n"
           "  verify VAULT                            check a vault end to end\n"
           "  passwd VAULT [--strong]                 change a vault's password\n"
           "  hash [--sha1 | --sha512] [--text-form] FILE...\n"
           "  encrypt FILE [-o OUT] [--overwrite]     write FILE.Enc\n"
           "  decrypt FILE [-o OUT] [--overwrite]     write FILE.Dec\n"
           "  mount VAULT DIR [-f]                    show a vault read-only as a folder\n"
           "\n"
           "Options may stand anywhere; '--' ends them. 'brellik-cli COMMAND --help' tells more.\n"
           "  -h, --help          show help\n"
           "  --version           show the version and the crypto cores in use\n"
           "\n"
           "Passwords are asked on the terminal without echo, or read with --password-file F\n"
           "or --password-stdin; never from the command line. Vaults from the Windows program\n"
           "hold names and passwords in its code page: --codepage NAME if not Windows-1252.\n"
           "Exit status: 0 success, 1 failure, 2 usage error, 3 not a vault this password\n"
           "opens, or a damaged one; 129, 130, 143 ended by SIGHUP, SIGINT, SIGTERM.\n";
}
