// What the commands of kestrix-cli share, whether they run on one calculator or on several: a
// command's own flags and operands, calculator paths as typed, and the words of their output.
#pragma once

#include "link/ops/TreeWalk.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix::cli {

// A mistake in the command line: exit status 2, with the usage hint.
class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Says on stderr what was wrong with the command line, in one line, and where the usage is;
// returns the exit status of a usage error, 2.
int UsageFailure(const std::string& what);

// A command's own flags and operands.
struct Args {
    std::set<std::string> flags;
    std::map<std::string, std::string> values;
    std::vector<std::string> operands;
};

// Splits args into the flags given (single-letter ones may be grouped, "-lR"), the options that
// take a value, and the operands; "--" ends the options. Throws UsageError.
Args ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& flags,
               const std::set<std::string>& valued);

// The typed path's names ("HOME/GAMES/PONG") as calculator bytes; a character the calculator
// lacks is refused.
std::vector<std::string> SplitCalcPath(const std::string& path);

// TypedName (link/ops/TreeWalk.h) writes a calculator name the way SplitCalcPath takes it back.

// "directory", "program" or "data".
const char* KindWord(int kind);

// How Quoted writes a byte it does not copy as it is.
enum class Quoting {
    JsonUtf8, // a JSON string of UTF-8 text: control bytes and DEL as \u00xx, the rest as is
    Json8Bit, // a JSON string of 8-bit text: every byte outside printable ASCII as \u00xx
    Terminal, // for a reader at a terminal: every byte outside printable ASCII as \xNN
};

// The text in double quotes, with a backslash before each quote or backslash in it.
std::string Quoted(std::string_view text, Quoting how);

// A JSON string of UTF-8 text (calculator names go through CalcToText first).
std::string Json(const std::string& s);

} // namespace kestrix::cli
