// The usage of kestrix-cli's commands: one row each, its synopsis and what it does. The rows
// make the command list of the whole usage (--help) and each command's own help
// (help COMMAND, COMMAND --help).
#pragma once

#include <string>
#include <vector>

namespace kestrix::cli {

struct CommandHelp {
    const char* name;
    const char* synopsis; // the command and its words: "get [-n] NAME... [-o DEST]"
    const char* summary;  // what it does; lines broken with '\n'
};

// The row of the command, or null for an unknown one.
const CommandHelp* FindCommandHelp(const std::string& name);

// Every command's name, in the order of the usage.
std::vector<std::string> CommandNames();

// The command list of the usage: each synopsis with its summary beside it.
std::string CommandList();

// The command's own help: its usage line and its summary.
std::string CommandUsage(const CommandHelp& help);

} // namespace kestrix::cli
