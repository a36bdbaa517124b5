// The command line: one command, its operands and options in any order, GNU style.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Invocation {
    std::string command;  // empty when the line names none
    std::vector<std::string> operands;
    std::map<std::string, std::string> options;  // by long name; "" for a flag

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    std::string Value(const std::string& name) const;
};

// Splits the line. False, with a one-line reason, for an unknown option or a missing value.
bool ParseCommandLine(int argc, const char* const* argv, Invocation& out, std::string& error);

bool IsKnownCommand(const std::string& command);
// Whether the command opens a vault or a file under a password.
bool CommandTakesPassword(const std::string& command);
// Checks that every option given belongs to the command and that no two exclude each other.
bool CheckOptions(const Invocation& invocation, std::string& error);

// The help text of the command, or of the program when command is empty.
std::string HelpText(const std::string& command);
