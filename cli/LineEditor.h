// The shell's line editor on a terminal (libedit): a prompt, emacs-style editing, the history
// of earlier sessions in a file, and Tab completion from a function the shell gives.
// Ctrl-C at the prompt drops the line typed so far; Ctrl-D on an empty line ends the input.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrix::cli {

class LineEditor {
public:
    // The words a Tab may complete word to, given the words before it on the line; each
    // candidate is a whole word (a directory ends with '/', and gets no blank after it).
    using Completer = std::function<std::vector<std::string>(const std::vector<std::string>& before,
                                                             const std::string& word)>;

    // historyFile: read now, written at the end ("" keeps no history).
    LineEditor(const std::string& prompt, const std::string& historyFile, Completer completer);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // The next line, without its line break; "" after Ctrl-C; nullopt at the end of input.
    std::optional<std::string> Read();

    // The longest start that all candidates share.
    static std::string CommonStart(const std::vector<std::string>& candidates);

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace kestrix::cli
