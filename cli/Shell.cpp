/*
 * Runs command lines one after another from a script file, standard input or a terminal prompt.
 * Shell reads a line and hands it to RunLine, which splits it with SplitShellLine, looks up the
 * first word and passes the rest to RunOnePort; the returned status decides whether the loop goes
 * on. A SharedConnectionScope spans the whole loop, and Tab completion takes its lease within it
 * too. Completion caches what it lists from the calculator, so the loop has to call Forget after
 * each line.
 */
#include "Shell.h"

#include "CommandHelp.h"
#include "CommandTable.h"
#include "Commands.h"
#include "Connection.h"
#include "Jobs.h"
#include "LineEditor.h"
#include "link/ops/TreeWalk.h"

#include "support/Errors.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <unistd.h>

namespace kestrix::cli {
namespace {

namespace fs = std::filesystem;

// The commands whose operands are the calculator's names, and those whose operands (or an
// option's value) are PC files.
bool TakesCalculatorNames(const std::string& command) {
    // A command named neither here nor in TakesFiles gets no operand completion, except after -o
    // or --to.
    return command == "get" || command == "rm" || command == "mv" || command == "ls";
}
bool TakesFiles(const std::string& command) {
    return command == "put" || command == "send" || command == "receive" || command == "fix" ||
           command == "show" || command == "backup" || command == "restore" || command == "capture";
}

// The words the shell itself knows besides the commands.
bool EndsShell(const std::string& word) {
    return word == "exit" || word == "quit";
}

// Tab completion: the commands, a command's options, the calculator's names (listed on the
// shell's connection, once per directory until the next command runs) and PC files.
class Completion {
public:
    explicit Completion(const Options& o)
        : options_(o) {}

    // Gives the candidates for the word being typed, where before holds the complete words to its
    // left. The order of the tests matters: a word starting with - is completed as an option even
    // where a file or name could stand. Commands and options come back whole, not narrowed to what
    // is typed.
    std::vector<std::string> operator()(const std::vector<std::string>& before,
                                        const std::string& word) {
        std::vector<std::string> out;
        if (before.empty() || (before.size() == 1 && before[0] == "help")) {
            for (const char* extra : {"exit", "quit"})
                if (before.empty())
                    out.push_back(extra);
            // "shell" is left out because RunLine refuses it.
            for (const std::string& name : CommandNames())
                if (name != "shell")
                    out.push_back(name);
            return out;
        }
        const std::string& command = before[0];
        const std::string& previous = before.back();
        if (word.starts_with("-")) {
            if (const Command* c = FindCommand(command))
                for (const auto& option : c->options) {
                    out.push_back(option.name);
                    if (option.alias)
                        out.push_back(option.alias);
                }
            return out;
        }
        // The option before the word outweighs the command: "get -o" completes PC files although
        // get takes calculator names, and "put --to" falls through to the calculator's names
        // although put takes files.
        if (previous == "-o" || (TakesFiles(command) && previous != "--to"))
            return Files(word);
        if (TakesCalculatorNames(command) || previous == "--to")
            return Names(word);
        return out;
    }

    // After a command: what it did may have changed the listings.
    void Forget() { listings_.clear(); }

private:
    std::vector<std::string> Files(const std::string& word) {
        std::vector<std::string> out;
        const auto slash = word.rfind('/');
        // The folder keeps its slash and is put back before each candidate, so that a candidate
        // stands for the whole word: "docs/re" lists "docs/" and can yield "docs/report".
        const std::string folder = slash == std::string::npos ? "" : word.substr(0, slash + 1);
        std::error_code ec;
        // With the error code, a folder that cannot be opened gives no candidates instead of an
        // exception.
        for (const auto& entry : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
            const std::string name = entry.path().filename().string();
            // Dot files are offered only once the part after the last slash starts with a dot
            // itself.
            if (name.starts_with(".") && !word.substr(folder.size()).starts_with("."))
                continue;
            out.push_back(folder + name + (entry.is_directory(ec) ? "/" : ""));
        }
        return out;
    }

    // The calculator's names in the directory the word names so far (GAMES/AR: GAMES).
    std::vector<std::string> Names(const std::string& word) {
        const auto slash = word.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : word.substr(0, slash + 1);
        // The key is the folder with its slash, so "GAMES/AR" and "GAMES/TE" share one listing
        // under "GAMES/", and a word without a slash uses the empty key.
        auto listed = listings_.find(folder);
        if (listed == listings_.end()) {
            std::vector<std::string> names;
            const std::vector<std::string> dirs = SplitCalcPath(folder);
            // Connected already, or now: a first Tab may wait for the connection.
            ConnectionLease lease(options_);
            TWalkGuard walk;
            for (const auto& e : walk.List(lease.Get().server, dirs).entries)
                names.push_back(folder + TypedName(e->Name) + (e->IsDirectory() ? "/" : ""));
            // Stored only after the listing has succeeded: if connecting or listing throws,
            // nothing is cached and the next Tab tries again.
            listed = listings_.emplace(folder, std::move(names)).first;
        }
        return listed->second;
    }

    // A reference, so the Options given to the constructor must outlive this object.
    const Options& options_;
    std::map<std::string, std::vector<std::string>> listings_;
};

// Runs one line; its exit status (0 for a blank line or a comment).
int RunLine(const Options& shellOptions, const std::string& line, bool& endShell) {
    std::vector<std::string> words;
    try {
        // A quoting mistake becomes an exit status here, so that it counts as a failed line like
        // any other.
        words = SplitShellLine(line);
    } catch (const UsageError& e) {
        return UsageFailure(e.what());
    }
    if (words.empty())
        return 0;
    const std::string& name = words[0];
    // Only a lone word ends the shell; "exit 3" goes on to the command lookup.
    if (EndsShell(name) && words.size() == 1) {
        endShell = true;
        return 0;
    }
    if (name.starts_with("-"))
        return UsageFailure("a line starts with a command; " + name +
                            " goes before 'shell' on the command line");
    const Command* command = FindCommand(name);
    if (!command)
        return UsageFailure("unknown command '" + name + "'");
    if (name == "shell")
        return UsageFailure("shell does not run inside the shell");
    std::vector<std::string> args(words.begin() + 1, words.end());
    // COMMAND --help, as on the command line.
    for (const auto& word : args) {
        // After -- the words are operands, so "rm -- --help" does not print the help.
        if (word == "--")
            break;
        if (word == "--help" || word == "-h") {
            // Relies on every command that FindCommand knows having a help entry as well.
            std::printf("%s", CommandUsage(*FindCommandHelp(name)).c_str());
            return 0;
        }
    }
    // A copy for each line keeps one command's name and arguments out of the next, while the
    // options given to the shell apply to all.
    Options o = shellOptions;
    o.command = name;
    o.args = args;
    return RunOnePort(*command, o, args);
}

// The history of earlier sessions: $XDG_STATE_HOME/kestrix/shell_history.
std::string HistoryFile() {
    // A relative or empty XDG_STATE_HOME is passed over in favour of HOME; when neither is an
    // absolute path the result is empty.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/kestrix/shell_history";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.local/state/kestrix/shell_history";
    return {};
}

} // namespace

std::vector<std::string> SplitShellLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being non-empty, so that '' still yields an empty word.
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '#' && !inWord) {
            break;
        } else if (c == '\'' || c == '"') {
            // The closing quote is where j stops, not end: in "a\"b" end finds the escaped quote,
            // while j steps over it to the last one.
            const std::size_t end = line.find(c, i + 1);
            std::size_t j = i + 1;
            for (; j < line.size() && line[j] != c; ++j) {
                // Before any other character the backslash stays, so "a\n" keeps both the
                // backslash and the n.
                if (c == '"' && line[j] == '\\' && j + 1 < line.size() &&
                    (line[j + 1] == '"' || line[j + 1] == '\\'))
                    ++j;
                word += line[j];
            }
            if (end == std::string::npos || j >= line.size())
                throw UsageError(std::string("unterminated ") + (c == '"' ? "\"" : "'") +
                                 " in the line");
            // Leaves i on the closing quote for the loop to step past. The word stays open, so "a
            // b"c becomes the single word a bc.
            i = j;
            // A backslash that ends the line has nothing to escape and falls to the last branch,
            // which keeps it as a character.
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

namespace one {

int Shell(const Options& o, const Args& a) {
    std::ifstream file;
    std::istream* in = &std::cin;
    const auto script = a.values.find("-f");
    // "-f -" reads standard input, but as a script: even on a terminal it gets no prompt and stops
    // at a failure.
    const bool fromFile = script != a.values.end() && script->second != "-";
    if (fromFile) {
        file.open(script->second);
        if (!file)
            throw Failed("cannot read " + script->second + ": " + std::strerror(errno));
        in = &file;
    }
    const bool keepGoing = a.flags.count("--keep-going") > 0;
    const bool interactive = script == a.values.end() && ::isatty(STDIN_FILENO) == 1;
    const std::string where = fromFile ? script->second : "standard input";

    // Declared before completion and editor, so it is destroyed after both.
    SharedConnectionScope shared;
    Completion completion(o);
    std::unique_ptr<LineEditor> editor;
    // The callback holds completion by reference, which works because completion is declared first
    // and so outlives the editor.
    if (interactive)
        editor = std::make_unique<LineEditor>(
            "kestrix> ", HistoryFile(),
            [&completion](const std::vector<std::string>& before, const std::string& word) {
                return completion(before, word);
            });
    int firstFailure = 0;
    // Blank lines and comments count too, so the number reported on a failure is the line's place
    // in the input.
    for (int number = 1;; ++number) {
        std::string line;
        if (editor) {
            auto read = editor->Read();
            if (!read)
                break;
            line = *read;
        } else if (!std::getline(*in, line)) {
            break;
        }
        bool endShell = false;
        const int status = RunLine(o, line, endShell);
        std::fflush(stdout);
        completion.Forget();
        // Checked before the status, so --keep-going does not carry a script past an interrupt. On
        // a terminal only SIGINT lets the loop go on; another signal ends the shell with 1.
        if (TerminalHost::Interrupted()) {
            // The cancelled command may have left the calculator between exchanges.
            SharedConnectionScope::Release();
            if (!interactive || TerminalHost::LastSignal() != SIGINT)
                return 1;
            TerminalHost::ResumeAfterInterrupt();
        }
        if (endShell)
            break;
        if (status != 0 && !interactive) {
            if (!keepGoing) {
                std::fprintf(stderr, "kestrix-cli: stopped at line %d of %s\n", number,
                             where.c_str());
                return status;
            }
            // Later failures do not replace the first: statuses 0, 2, 1 under --keep-going return
            // 2. On a terminal this stays 0.
            if (firstFailure == 0)
                firstFailure = status;
        }
    }
    return firstFailure;
}

} // namespace one
} // namespace kestrix::cli
