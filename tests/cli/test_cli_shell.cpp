// kestrix-cli shell: lines of commands on one connection, from a script, standard input or a
// terminal.
#include "CliTest.h"
#include "cli/CommandArgs.h"
#include "cli/Shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Shell = CliTest;

// Calls the splitter directly, so these cases need no tool process and no simulator.
TEST(ShellWords, SplitAsAShellWould) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Inside double quotes a backslash escapes only a quote or another backslash here: "C\\D"
    // gives C\D, while "E\F" keeps its backslash. Quoted pieces that touch join into one word
    // ('it''s' gives its), '' still counts as a word, and # opens a comment only where a word
    // would start, so A#B stays whole.
    const Case cases[] = {
        {"get A B", {"get", "A", "B"}},
        {"  ls \t -l  ", {"ls", "-l"}},
        {"", {}},
        {"get 'A B' C", {"get", "A B", "C"}},
        {R"(get "A\"B" "C\\D" "E\F")", {"get", "A\"B", "C\\D", "E\\F"}},
        {R"(rm A\ B)", {"rm", "A B"}},
        {"put ''", {"put", ""}},
        {"ls # the rest is a comment", {"ls"}},
        {"# a line of comment", {}},
        {"get A#B", {"get", "A#B"}},
        {"get 'it''s'", {"get", "its"}},
        {"get ΣDAT", {"get", "ΣDAT"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::SplitShellLine(c.line), c.words) << c.line;
    // In the third line the backslash escapes the last quote, so the string is still open when the
    // line ends.
    for (const char* open : {"get 'A", "get \"A", R"(get "A\")"})
        EXPECT_THROW(cli::SplitShellLine(open), cli::UsageError) << open;
}

// The temporary stream is closed at the end of its statement, so the text is on disk before the
// path is handed to the tool. An existing file is overwritten, which lets a loop reuse one name.
std::string WriteScript(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    return file.string();
}

// The script's commands print what they print alone, and connect once.
TEST_F(Shell, AScriptRunsItsCommandsOnOneConnection) {
    Qvsim sim;
    const std::string dest = (fs::path(work.Path()) / "got").string();
    fs::create_directories(dest);
    const std::vector<std::vector<std::string>> commands = {{"info"},
                                                            {"ls", "GAMES"},
                                                            {"get", "HELLO", "-o", dest},
                                                            {"ls", "-l", "MATH"},
                                                            {"info", "--json"}};
    // Words are joined with plain blanks and no quoting, so none of them, the temporary path
    // included, may hold a blank, a quote or a backslash.
    std::string script;
    for (const auto& words : commands) {
        for (const auto& w : words)
            script += w + " ";
        script += "\n";
    }
    script += "# a comment, and a blank line\n\n";
    const std::string file = WriteScript(fs::path(work.Path()) / "script", script);

    const CliResult shell = Run({"-q", "shell", "-f", file}, sim);
    EXPECT_EQ(shell.status, 0) << shell.err;
    // The simulator's "cmd V" lines serve as the count of connections, here and in the tests
    // below.
    EXPECT_EQ(sim.LogLines("cmd V").size(), 1u) << "one connection for the whole script";
    EXPECT_TRUE(fs::exists(fs::path(dest) / "HELLO.qv"));

    std::string alone;
    for (const auto& words : commands) {
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), words.begin(), words.end());
        const CliResult r = Run(args, sim);
        ASSERT_EQ(r.status, 0) << words[0] << ": " << r.err;
        alone += r.out;
    }
    EXPECT_EQ(shell.out, alone);
    // One connection from the script plus one for each of the five commands run alone makes six.
    // This shows that the count does rise with each connection; it has to be taken before the
    // piped run adds its own.
    EXPECT_EQ(sim.LogLines("cmd V").size(), 1u + commands.size());

    // The same from standard input.
    const CliResult piped =
        RunCliReading({"--port", sim.Port(), "-q", "shell"}, file, sim.Port(), config.Path());
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, alone);
}

// A script stops at its first failure with that line's status; --keep-going runs every line
// and ends with the first failure's status.
TEST_F(Shell, AScriptStopsAtItsFirstFailureUnlessToldToKeepGoing) {
    Qvsim sim;
    const std::string file =
        WriteScript(fs::path(work.Path()) / "script",
                    "ls GAMES\nget NOSUCH -o " + work.Path() + "\nnosuch\nls MATH\n");

    CliResult r = Run({"-q", "shell", "-f", file}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "ARCADE/\nREADME\n");
    EXPECT_NE(r.err.find("NOSUCH: no such variable"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kestrix-cli: stopped at line 2 of " + file + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("nosuch'"), std::string::npos) << "line 3 ran: " << r.err;

    r = Run({"-q", "shell", "--keep-going", "-f", file}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "ARCADE/\nREADME\nTAU\nPRIMES\nSQ\n");
    EXPECT_NE(r.err.find("kestrix-cli: unknown command 'nosuch'"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("stopped at"), std::string::npos) << r.err;

    // A usage error first: its status, 2.
    const std::string usage = WriteScript(fs::path(work.Path()) / "usage", "ls -x\nls MATH\n");
    r = Run({"-q", "shell", "--keep-going", "-f", usage}, sim);
    // The successful ls MATH that follows does not reset the status to 0.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "TAU\nPRIMES\nSQ\n");

    r = Run({"shell", "-f", (fs::path(work.Path()) / "missing").string()}, sim);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

// Lines that cannot be run are told before anything is sent; help and exit need no calculator.
TEST_F(Shell, LineMistakesHelpAndExit) {
    Qvsim sim;
    struct Case {
        const char* line;
        int status;
        // Compared as a prefix, so a long message may be cut short, as in the --port case.
        const char* text; // on stderr for a failure, else on stdout
    };
    const Case cases[] = {
        {"shell", 2, "kestrix-cli: shell does not run inside the shell\n"},
        {"--port /dev/null info", 2, "kestrix-cli: a line starts with a command; --port goes"},
        {"get 'A", 2, "kestrix-cli: unterminated ' in the line\n"},
        {"frobnicate", 2, "kestrix-cli: unknown command 'frobnicate'\n"},
        {"ls --help", 0, "Usage: kestrix-cli [OPTIONS] ls [-l] [-R] [--json] [DIR]\n"},
        {"help get", 0, "Usage: kestrix-cli [OPTIONS] get "},
    };
    for (const Case& c : cases) {
        const std::string file =
            WriteScript(fs::path(work.Path()) / "line", std::string(c.line) + "\n");
        const CliResult r = Run({"shell", "-f", file}, sim);
        EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.err;
        EXPECT_TRUE((c.status ? r.err : r.out).starts_with(c.text)) << c.line << "\n"
                                                                    << r.out << r.err;
    }
    const std::string exits =
        WriteScript(fs::path(work.Path()) / "exits", "help version\nexit\nls\n");
    const CliResult r = Run({"shell", "-f", exits}, sim);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("HELLO"), std::string::npos) << "a line after exit ran";
    // All the runs above share this simulator, so its empty log covers the failing lines and both
    // forms of help as well as the exit script.
    EXPECT_TRUE(sim.LogLines("cmd V").empty()) << "a line that needs no calculator connected";

    const Qvsim other;
    const CliResult several = Run({"shell", "-f", exits}, {&sim, &other});
    EXPECT_EQ(several.status, 2);
    EXPECT_EQ(several.err, "kestrix-cli: shell works on one calculator at a time\n"
                           "Try 'kestrix-cli --help'.\n");
}

// The tool on a terminal, played by the test: what it printed so far, read as it comes.
class Terminal {
public:
    Terminal(const std::vector<std::string>& args, const std::string& ports,
             const std::string& configHome)
        : running_(StartCliOnTerminal(args, ports, configHome)) {}
    // Cleans up when a failed ASSERT leaves the test before Wait(). The check on pid matters:
    // Wait() sets it to -1, and kill(-1, SIGKILL) would hit every process this user may signal.
    ~Terminal() {
        if (running_.pid > 0) {
            ::kill(running_.pid, SIGKILL);
            ::waitpid(running_.pid, nullptr, 0);
        }
        ::close(running_.outFd);
    }

    // Returns void because ASSERT_EQ needs it; a failed write ends only this function, and the
    // calling test goes on.
    void Type(const std::string& keys) {
        ASSERT_EQ(::write(running_.outFd, keys.data(), keys.size()),
                  static_cast<ssize_t>(keys.size()));
    }
    // Reads until text has appeared after what earlier waits consumed; false on time-out.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = 20s) {
        // The deadline is fixed once, so output that trickles in cannot extend the wait.
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The text is looked for before reading, since an earlier read may already have
            // brought it. Starting at consumed_ keeps an old "kestrix> " from passing for a new
            // prompt.
            if (const auto at = seen_.find(text, consumed_); at != std::string::npos) {
                consumed_ = at + text.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{running_.outFd, POLLIN, 0};
            // A time-out or an interrupted poll goes back to the top, where the clock decides
            // whether to give up.
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(running_.outFd, buf, sizeof buf);
            if (n <= 0)
                return false;
            // Output is gathered in one string, so a text split over two reads is still found.
            seen_.append(buf, static_cast<size_t>(n));
        }
    }
    int Wait() {
        int status = 0;
        ::waitpid(running_.pid, &status, 0);
        running_.pid = -1;
        // A death by signal is reported as shells do, for example 128 + 15 = 143 for SIGTERM, so
        // it cannot be taken for an exit with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& Seen() const { return seen_; }

private:
    RunningCli running_;
    std::string seen_;
    // Index in seen_ just past the last match; later waits search from here.
    std::size_t consumed_ = 0;
};

// On a terminal: a prompt, Tab completion of commands and of the calculator's names, Ctrl-C
// that drops the line typed or ends the command that runs and leaves the shell going, the
// history kept for the next session, and Ctrl-D to end.
TEST_F(Shell, OnATerminal) {
    // The low speed keeps BIG in transfer long enough for Ctrl-C to arrive in the middle of it.
    Qvsim sim({"--baud", "9600"});
    Terminal t({"--port", sim.Port(), "shell"}, sim.Port(), config.Path());
    ASSERT_TRUE(t.WaitFor("kestrix> ")) << t.Seen();
    t.Type("inf\t");
    // The blank comes from the completion: the echo of the typed "inf" could not satisfy this
    // wait.
    ASSERT_TRUE(t.WaitFor("info ")) << t.Seen();
    t.Type("\r");
    ASSERT_TRUE(t.WaitFor("Free memory: 126934")) << t.Seen();
    ASSERT_TRUE(t.WaitFor("kestrix> ")) << t.Seen();

    t.Type("get GA\t");
    // A directory is completed with a slash and no blank, so typing can go on into it; the
    // variable README below gets the closing blank.
    ASSERT_TRUE(t.WaitFor("get GAMES/")) << t.Seen();
    t.Type("RE\t");
    ASSERT_TRUE(t.WaitFor("get GAMES/README ")) << t.Seen();
    // Ctrl-C drops the line: nothing is fetched.
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("kestrix> ")) << t.Seen();

    // Ctrl-C ends a command that runs; the next one connects again.
    t.Type("get BIG -o " + work.Path() + "\r");
    // Waiting for the simulator's log, not for the terminal, makes sure that blocks are already
    // flowing when Ctrl-C is typed.
    ASSERT_TRUE(sim.WaitForLog("block-out 2 ")) << t.Seen();
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("kestrix-cli: cancelled")) << t.Seen();
    ASSERT_TRUE(t.WaitFor("kestrix> ")) << t.Seen();
    EXPECT_FALSE(fs::exists(fs::path(work.Path()) / "BIG.qv"));
    t.Type("ls MATH\r");
    ASSERT_TRUE(t.WaitFor("TAU")) << t.Seen();
    ASSERT_TRUE(t.WaitFor("kestrix> ")) << t.Seen();
    t.Type("\x04");
    EXPECT_EQ(t.Wait(), 0) << t.Seen();
    // The first connection serves info, the name completion and the cancelled get; ls MATH opens
    // the second.
    EXPECT_EQ(sim.LogLines("cmd V").size(), 2u) << "one connection, and one after the cancel";
    EXPECT_TRUE(fs::exists(work.Path()) && !fs::exists(fs::path(work.Path()) / "README.qv"));

    std::ifstream history(fs::path(config.Path()) / ".local/state/kestrix/shell_history");
    std::string lines((std::istreambuf_iterator<char>(history)), {});
    // The line breaks on both sides demand a whole line, not "info" inside another entry.
    EXPECT_NE(lines.find("\ninfo\n"), std::string::npos) << lines;
    // The history file writes a blank as \040, so "ls MATH" is stored as ls\040MATH.
    EXPECT_NE(lines.find("\nls\\040MATH"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("README"), std::string::npos) << "a dropped line is no history";

    // The next session has it: Up brings back the last line.
    Terminal next({"--port", sim.Port(), "shell"}, sim.Port(), config.Path());
    ASSERT_TRUE(next.WaitFor("kestrix> ")) << next.Seen();
    // ESC [ A is what a terminal sends for the Up key.
    next.Type("\x1b[A");
    ASSERT_TRUE(next.WaitFor("ls MATH")) << next.Seen();
    // Ctrl-U clears the recalled line, so that exit is not appended to it. The literal is split
    // because a hex escape takes every hex digit that follows: "\x15exit" would read the e as part
    // of the number.
    next.Type("\x15"
              "exit\r");
    EXPECT_EQ(next.Wait(), 0) << next.Seen();
}

} // namespace
} // namespace kestrix::test
