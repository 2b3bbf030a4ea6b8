// The window as a screen reader reads it: on a real X server, with a D-Bus session and the
// accessibility bus (run-with-atspi.sh), the window connected to the simulator and a few of its
// dialogs open, the accessible tree is read through AT-SPI by a separate program
// (read_accessible_tree.py, with pyatspi) while the window goes on answering. Every control a
// user acts on or reads a value from must have a name, and no description may start with the
// help marker.
#include "Children.h"
#include "GuiTest.h"
#include "Qvsim.h"
#include "WaitFor.h"

#include "app/TFQVDir.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TFProperty.h"
#include "dialogs/TLogForm.h"

#include <QProgressBar>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kestrix;
using namespace kestrix::gui;
using namespace std::chrono_literals;
using test::Qvsim;

namespace {

// The roles a screen reader lets the user act on or read a value from, as AT-SPI names them.
const std::set<std::string> kInteractiveRoles = {
    "push button",     "toggle button", "check box",
    "radio button",    "combo box",     "text",
    "password text",   "entry",         "list",
    "list box",        "tree",          "tree table",
    "table",           "menu item",     "check menu item",
    "radio menu item", "spin button",   "slider",
    "progress bar",    "page tab",
};

struct Node {
    std::string path, role, name, description;
    bool showing = false;
};

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = line.find(sep, from)) != std::string::npos; from = at + 1)
        parts.push_back(line.substr(from, at - from));
    parts.push_back(line.substr(from));
    return parts;
}

// Runs the reader on this process while the window's events run (the reader's questions are
// answered by this thread); its output lines, or a failure with what it wrote on stderr.
::testing::AssertionResult ReadTree(std::vector<Node>& nodes) {
    char outName[] = "/tmp/kestrix-atspi-XXXXXX";
    const int out = ::mkstemp(outName);
    if (out < 0)
        return ::testing::AssertionFailure() << "no temporary file";
    ::unlink(outName);
    const pid_t self = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, STDOUT_FILENO);
        test::DieWithParent(self);
        test::Exec({KESTRIX_SYSTEM_PYTHON, READER_PATH, std::to_string(self), "30"});
    }
    int status = 0;
    bool ended = false;
    test::WaitFor(
        [&] {
            ended = ::waitpid(child, &status, WNOHANG) == child;
            return ended;
        },
        120s, test::RunEvents);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ::close(out);
        return ::testing::AssertionFailure() << "the reader did not end";
    }
    std::string text;
    ::lseek(out, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure()
               << "the reader failed (status " << status << "); its output:\n"
               << text;
    for (const std::string& line : Split(text, '\n')) {
        const auto f = Split(line, '\t');
        if (f.size() == 5)
            nodes.push_back({f[0], f[1], f[2], f[3], f[4] == "showing"});
    }
    return ::testing::AssertionSuccess();
}

class ScreenReader : public test::WindowTest {};

} // namespace

TEST_F(ScreenReader, EveryInteractiveNodeHasANameAndNoDescriptionIsMarked) {
    Qvsim sim;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    // A few dialogs open beside the window: the properties of two entries, the log, and the
    // copy's status with its progress bar.
    auto* properties = test::Control<TFProperty>(w, "FProperty");
    properties->Fill("NOTE\nGAMES\n", 99, 2);
    properties->show();
    test::Control<TLogForm>(w, "LogForm")->show();
    test::Control<TFCmStatus>(w, "FCmStatus")->show();
    test::Control<QProgressBar>(w, "ProgressBar2")->setValue(0);
    test::RunEvents();

    std::vector<Node> nodes;
    ASSERT_TRUE(ReadTree(nodes));
    QStringList nameless, marked;
    std::size_t interactive = 0;
    bool sawList = false, sawTree = false, sawProgress = false, sawProperties = false;
    for (const Node& n : nodes) {
        const std::string where = n.path + " \"" + n.name + "\"";
        if (n.description.rfind("?*", 0) == 0 || n.description.rfind("? ", 0) == 0)
            marked << QString::fromStdString(where + ": " + n.description);
        if (!kInteractiveRoles.count(n.role))
            continue;
        // The cells of the lists are read by their rows' texts; the tables' own nodes count.
        ++interactive;
        // What the reader says of it, for a person reading the test's output.
        std::printf("  %s: \"%s\" %s\n", n.role.c_str(), n.name.c_str(), n.description.c_str());
        if (n.name.empty())
            nameless << QString::fromStdString(n.path);
        sawList = sawList || n.name == "Calculator files";
        sawTree = sawTree || (n.role == "tree" && n.name == "Calculator folders");
        sawProgress = sawProgress || n.role == "progress bar";
        sawProperties = sawProperties || n.path.find("dialog") != std::string::npos;
    }
    std::printf("accessible nodes: %zu, interactive: %zu, without a name: %lld\n", nodes.size(),
                interactive, static_cast<long long>(nameless.size()));
    EXPECT_TRUE(nameless.isEmpty()) << "without a name:\n" << nameless.join("\n").toStdString();
    EXPECT_TRUE(marked.isEmpty()) << "marked descriptions:\n" << marked.join("\n").toStdString();
    // The reader saw the window and the dialogs, not some other program or an empty tree.
    EXPECT_TRUE(sawList);
    EXPECT_TRUE(sawTree);
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(sawProperties);
}
