/*
 * Keeps the help text of the commands in one table and derives from it the command list, the list
 * of names and the usage of a single command. Lookup goes by name through FindCommandHelp, whose
 * result CommandUsage formats; the help handler joins the two and turns a failed lookup into a
 * UsageError. The table is constant, so nothing here changes state or depends on the order of
 * calls.
 */
#include "CommandHelp.h"
#include "CommandLine.h"
#include "Jobs.h"

#include "support/Licence.h"

#include <cstdio>

namespace kestrix::cli {
namespace {

// clang-format off
const CommandHelp kCommands[] = {
    {"ports",   "ports [--json] [--watch]",
     "the serial ports, one per line; [why] after one you cannot open\n"
     "(--watch: then a line for each port that comes or goes, until\n"
     "Ctrl-C)"},
    {"info",    "info [--json]",
     "connect; version text, family, ROM revision, free memory"},
    {"ls",      "ls [-l] [-R] [--json] [DIR]",
     "list a calculator directory (DIR like HOME/GAMES; default HOME)"},
    {"get",     "get [-n] [--text] NAME... [-o DEST]",
     "copy variables (NAME or DIR/NAME) to PC files NAME.qv\n"
     "(--text: their text, as the calculator writes it, to NAME.txt)"},
    {"cat",     "cat [--json] [--full] NAME",
     "show what a variable (NAME or DIR/NAME) holds, as show does,\n"
     "without leaving a file on the PC"},
    {"put",     "put [-n] [--text|--string] FILE... [--to DIR] [--name NAME]",
     "copy PC files into a calculator directory (-n: keep\n"
     "variables that already exist; --text: the calculator compiles\n"
     "each text file into the variable named after it; --string: store\n"
     "each as a string; --name: the variable of the one FILE)"},
    {"rm",      "rm NAME...",
     "delete variables or directories"},
    {"mv",      "mv [--force] OLD NEW",
     "rename a variable or directory (--force: replace NEW)"},
    {"backup",  "backup DEST",
     "copy the whole calculator into a folder"},
    {"restore", "restore SRC",
     "put a folder made by backup back onto the calculator"},
    {"send",    "send FILE",
     "manual mode: send FILE to the calculator's XRECV"},
    {"receive", "receive [-n] [--raw] FILE",
     "manual mode: receive from the calculator's XSEND into FILE\n"
     "(--raw: keep the bytes as received, padding and all)"},
    {"capture", "capture [-o FILE]",
     "manual mode: receive a screen as PNG (PBM when FILE ends .pbm)"},
    {"fix",     "fix FILE [-o OUT]",
     "trim an object file to its true size"},
    {"show",    "show [--json] [--full] FILE...",
     "an object file's family, type, true size and value in the\n"
     "calculator's notation (--full: a long value uncut)\n"
     "show --png OUT FILE [--scale N]: a graphic's picture as PNG,\n"
     "each pixel N x N (1 to 16)"},
    {"thumbnail", "thumbnail IN OUT SIZE",
     "a PNG of at most SIZE x SIZE pixels for a file manager: a\n"
     "graphic's picture, or a picture of the object's type"},
    {"shell",   "shell [-f SCRIPT] [--keep-going]",
     "these commands, one a line, on one connection: from SCRIPT or\n"
     "standard input (on a terminal: a prompt, history and Tab completion);\n"
     "a script stops at its first failure unless --keep-going"},
    {"version", "version",
     "the program's version"},
    {"help",    "help [COMMAND]",
     "this text, or COMMAND's own"},
};
// clang-format on

// Where the summaries start in the command list.
constexpr std::size_t kSummaryColumn = 29;

// text with indent before each of its lines.
std::string Indented(const std::string& text, std::size_t indent) {
    // The first line gets its indent here and later ones get theirs after each newline, so "a\nb"
    // with indent 2 becomes "  a\n  b\n". Text should not end in a newline itself, or a line of
    // bare blanks would follow.
    std::string out(indent, ' ');
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += std::string(indent, ' ');
    }
    return out + "\n";
}

} // namespace

// Matches the exact name, case included, and returns a pointer into the static table: it stays
// valid for the whole run and must not be freed. An unknown name gives null, which callers must
// check.
const CommandHelp* FindCommandHelp(const std::string& name) {
    for (const auto& command : kCommands)
        if (name == command.name)
            return &command;
    return nullptr;
}

// Names come in table order, not sorted.
std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const auto& command : kCommands)
        names.push_back(command.name);
    return names;
}

std::string CommandList() {
    std::string list;
    for (const auto& command : kCommands) {
        // The row is padded up to kSummaryColumn. "info [--json]" makes a row of 15 characters and
        // gets 14 blanks, reaching 29. A row longer than 27 gets two blanks instead, which also
        // keeps the unsigned subtraction from wrapping once the row passes 29.
        std::string row = "  " + std::string(command.synopsis);
        // A long synopsis keeps two blanks before its summary.
        row += std::string(row.size() + 2 > kSummaryColumn ? 2 : kSummaryColumn - row.size(), ' ');
        const std::string summary = Indented(command.summary, kSummaryColumn);
        // The row already holds the blanks before the first summary line, so that line's own
        // indent is cut off; the following lines keep theirs and align at the column.
        list += row + summary.substr(kSummaryColumn);
    }
    return list;
}

std::string CommandUsage(const CommandHelp& help) {
    // Indented ends with a newline, so the newline that opens the next literal leaves an empty
    // line before the note on OPTIONS.
    return "Usage: kestrix-cli [OPTIONS] " + std::string(help.synopsis) + "\n" +
           Indented(help.summary, 2) +
           "\nOPTIONS are those of every command: see 'kestrix-cli --help' (and 'man "
           "kestrix-cli').\n";
}

namespace one {

int Version(const Options&, const Args&) {
    // The notice is passed as an argument, not as part of the format, so a percent sign in it
    // would print unchanged. No newline is added after it.
    std::printf("kestrix-cli %s\n%s", KESTRIX_VERSION_STRING, kVersionNotice);
    return 0;
}

int Help(const Options&, const Args& a) {
    if (a.operands.empty()) {
        PrintUsage();
        return 0;
    }
    // The pointer is tested before CommandUsage dereferences it; the exception leaves the exit
    // status to whoever catches it.
    const CommandHelp* help = FindCommandHelp(a.operands[0]);
    if (!help)
        throw UsageError("unknown command '" + a.operands[0] + "'");
    std::printf("%s", CommandUsage(*help).c_str());
    return 0;
}

} // namespace one
} // namespace kestrix::cli
