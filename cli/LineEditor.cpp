/*
 * Reads command lines from the terminal through libedit. One State holds the libedit handles, the
 * prompt, the completer and the interrupt flag; the constructor hands its address to libedit as
 * client data, and the callbacks Prompt, ReadCharacter and Complete get it back through StateOf.
 * Read calls el_gets, which runs those callbacks while the line is typed. ReadCharacter reports
 * Ctrl-C by setting the flag and failing, and Read turns that into an empty line. The history is
 * loaded in the constructor and saved in the destructor.
 */
#include "LineEditor.h"

#include "TerminalHost.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <histedit.h>
#include <poll.h>
#include <unistd.h>

namespace kestrix::cli {

struct LineEditor::State {
    EditLine* el = nullptr;
    History* history = nullptr;
    std::string prompt;
    std::string historyFile;
    Completer completer;
    bool interrupted = false; // Ctrl-C came while the line was read
    // How far mbrtowc has got in a character of several bytes, since it is fed one byte at a time.
    std::mbstate_t shift{};
};

namespace {

LineEditor::State* StateOf(EditLine* el) {
    void* data = nullptr;
    el_get(el, EL_CLIENTDATA, &data);
    return static_cast<LineEditor::State*>(data);
}

// libedit gets a pointer into State's own string, so the prompt must not be changed while a line
// is being read.
char* Prompt(EditLine* el) {
    return StateOf(el)->prompt.data();
}

// Reads one character from the terminal, waking on a signal too (which the tool's signal
// thread takes, so the read itself is never interrupted): Ctrl-C then ends the line.
int ReadCharacter(EditLine* el, wchar_t* out) {
    LineEditor::State* s = StateOf(el);
    for (;;) {
        // Without an interrupt descriptor (below 0) poll watches stdin alone, and the second
        // entry's revents stays 0.
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {TerminalHost::InterruptFd(), POLLIN, 0}};
        if (::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // Tested before stdin, so Ctrl-C wins when both are ready. The descriptor is not read
        // here: Read calls ResumeAfterInterrupt once el_gets has returned.
        if (fds[1].revents & POLLIN) {
            s->interrupted = true;
            errno = EINTR;
            return -1;
        }
        char byte = 0;
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return -1;
        }
        wchar_t wc = 0;
        const std::size_t used = std::mbrtowc(&wc, &byte, 1, &s->shift);
        if (used == static_cast<std::size_t>(-2))
            continue; // more bytes of the character to come
        if (used == static_cast<std::size_t>(-1)) {
            // After an encoding error the conversion state is undefined, so it starts afresh for
            // the next byte.
            s->shift = {};
            wc = static_cast<unsigned char>(byte); // not in the terminal's encoding: as is
        }
        *out = wc;
        return 1;
    }
}

// Splits at blanks and tabs: "ls -l HO" gives the words "ls" and "-l" and leaves "HO" in word.
// After a trailing blank word is empty, so any candidate matches it.
std::vector<std::string> WordsBefore(const std::string& text, std::string& word) {
    std::vector<std::string> words;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!current.empty())
                words.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    word = current;
    return words;
}

unsigned char Complete(EditLine* el, int) {
    LineEditor::State* s = StateOf(el);
    const LineInfo* line = el_line(el);
    std::string word;
    // Text to the right of the cursor plays no part. The buffer is not null-terminated, hence the
    // two pointers.
    const std::vector<std::string> before =
        WordsBefore(std::string(line->buffer, line->cursor), word);
    std::vector<std::string> candidates;
    // An exception must not pass through libedit's C frames, so a completer that throws counts as
    // one with no candidates.
    try {
        candidates = s->completer(before, word);
    } catch (...) {
        candidates.clear();
    }
    // The insertions below cut word.size() bytes off a candidate, which is right only if it starts
    // with word.
    std::erase_if(candidates, [&](const std::string& c) { return !c.starts_with(word); });
    // unique drops neighbours only, so the sort must come first; a name offered twice then still
    // counts as a single match.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    if (candidates.empty())
        return CC_ERROR;
    if (candidates.size() == 1) {
        const std::string& only = candidates[0];
        // For "ba" and the only candidate "backup" this inserts "ckup "; a directory gets no
        // blank, so its path can be typed on.
        const std::string rest = only.substr(word.size()) + (only.ends_with('/') ? "" : " ");
        el_insertstr(el, rest.c_str());
        return CC_REDISPLAY;
    }
    const std::string common = LineEditor::CommonStart(candidates);
    // With "AB" typed and the candidates "ABCD" and "ABCE", "C" is inserted. When nothing can be
    // added, the candidates are printed and libedit redraws the line below them.
    if (common.size() > word.size()) {
        el_insertstr(el, common.substr(word.size()).c_str());
        return CC_REDISPLAY;
    }
    std::fputc('\n', stdout);
    for (const auto& c : candidates)
        std::fprintf(stdout, "%s  ", c.c_str());
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return CC_REDISPLAY;
}

} // namespace

LineEditor::LineEditor(const std::string& prompt, const std::string& historyFile,
                       Completer completer)
    : state_(std::make_unique<State>()) {
    // The calculator's names (ΣDAT) are typed in the terminal's encoding.
    std::setlocale(LC_CTYPE, "");
    // State lives on the heap behind state_, so the address given to libedit stays the same for
    // the editor's life.
    State& s = *state_;
    s.prompt = prompt;
    s.historyFile = historyFile;
    s.completer = std::move(completer);
    s.el = el_init("kestrix-cli", stdin, stdout, stderr);
    el_set(s.el, EL_CLIENTDATA, &s);
    el_set(s.el, EL_EDITOR, "emacs");
    // libedit installs no signal handlers of its own; Ctrl-C reaches the editor through
    // ReadCharacter's poll.
    el_set(s.el, EL_SIGNAL, 0);
    el_set(s.el, EL_PROMPT, Prompt);
    el_set(s.el, EL_GETCFN, ReadCharacter);
    // The wide form takes the names as they are (the narrow one copies them and never frees
    // the copies).
    el_wset(s.el, EL_ADDFN, L"kestrix-complete", L"Complete a command or a name", Complete);
    // The name must already be registered by EL_ADDFN above for the binding to find it.
    el_set(s.el, EL_BIND, "^I", "kestrix-complete", nullptr);
    s.history = history_init();
    HistEvent event;
    history(s.history, &event, H_SETSIZE, 1000);
    // A line equal to the one entered just before it is not stored again.
    history(s.history, &event, H_SETUNIQUE, 1);
    if (!s.historyFile.empty())
        history(s.history, &event, H_LOAD, s.historyFile.c_str());
    el_set(s.el, EL_HIST, history, s.history);
    // Comes last, so the user's own settings override the bindings made above.
    el_source(s.el, nullptr); // the user's ~/.editrc
}

LineEditor::~LineEditor() {
    State& s = *state_;
    HistEvent event;
    if (!s.historyFile.empty()) {
        // File system errors go into ec and are not looked at, so a folder that cannot be made
        // does not make the destructor throw. The folder's mode becomes 0700, which closes it to
        // other users.
        std::error_code ec;
        const auto folder = std::filesystem::path(s.historyFile).parent_path();
        std::filesystem::create_directories(folder, ec);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
        history(s.history, &event, H_SAVE, s.historyFile.c_str());
    }
    history_end(s.history);
    el_end(s.el);
}

std::optional<std::string> LineEditor::Read() {
    State& s = *state_;
    s.interrupted = false;
    int count = 0;
    const char* got = el_gets(s.el, &count);
    // Tested before got: an interrupted el_gets returns null as well, and would otherwise be taken
    // for the end of input and close the shell.
    if (s.interrupted) {
        TerminalHost::ResumeAfterInterrupt();
        el_reset(s.el);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return std::string();
    }
    if (!got || count <= 0) {
        std::fputc('\n', stdout);
        return std::nullopt;
    }
    // Copied because the buffer belongs to libedit, which uses it again for the next line.
    std::string line(got, static_cast<std::size_t>(count));
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    // Kept without the blank a completion leaves at the end.
    if (const auto last = line.find_last_not_of(" \t"); last != std::string::npos) {
        HistEvent event;
        // The history gets "ls HOME" for a typed "ls HOME ", while the caller gets the line with
        // its blank. A line of blanks alone is not recorded.
        history(s.history, &event, H_ENTER, line.substr(0, last + 1).c_str());
    }
    return line;
}

std::string LineEditor::CommonStart(const std::vector<std::string>& candidates) {
    if (candidates.empty())
        return {};
    std::string common = candidates[0];
    for (const auto& c : candidates) {
        std::size_t n = 0;
        while (n < common.size() && n < c.size() && common[n] == c[n])
            ++n;
        // common can only shrink: it is cut to what it shares with each candidate in turn.
        common.resize(n);
    }
    // Not in the middle of a character of several bytes (UTF-8).
    std::size_t start = common.size();
    // Steps back over continuation bytes (10xxxxxx) to just behind the last lead byte.
    while (start > 0 && (static_cast<unsigned char>(common[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(common[start - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // If Σ (CE A3) and Γ (CE 93) share only CE, the lead byte calls for 2 bytes and 1 is
        // there, so it is dropped. A complete character stays.
        if (common.size() - (start - 1) < length)
            common.resize(start - 1);
    }
    return common;
}

} // namespace kestrix::cli
