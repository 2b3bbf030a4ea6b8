// The window on a real X server (Xvfb with a window manager, started by run-under-x.sh): the
// user's keys and clicks come through XTest (xdotool), from a thread of their own, while the
// window's thread waits for a slow calculator. What X delivers meanwhile must run afterwards,
// in order, on the entries the keys chose; the simulator's log shows what the window did.
#include "Children.h"
#include "GuiTest.h"
#include "Qvsim.h"
#include "WaitFor.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "dialogs/Settings.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kestrix;
using namespace kestrix::gui;
using namespace std::chrono_literals;
using test::Control;
using test::FindLogLine;
using test::Qvsim;
using test::Row;

namespace {

// Runs xdotool with args and waits for it; true when it succeeded. xdotool sends its events
// with XTest to the window that has the focus, as a keyboard or mouse would.
bool Xdo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{XDOTOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        test::Exec(argv);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The user: a thread that acts when the simulator's log shows the exchange it waits for, and
// records whether each step happened.
class User {
public:
    ~User() { Join(); }
    void Start(std::function<void(User&)> script) {
        thread_ = std::thread([this, script = std::move(script)] {
            script(*this);
            finished = true;
        });
    }
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    std::atomic<bool> finished{false};
    std::atomic<bool> failed{false};
    std::string why; // written by the thread only before finished

    // Waits until a log line from from on starts with prefix; records a failure otherwise.
    bool WaitFor(const Qvsim& sim, const std::string& prefix, std::size_t from) {
        if (test::WaitFor(
                [&] { return FindLogLine(sim.Log(), prefix, from) != std::string::npos; }))
            return true;
        Fail("no log line " + prefix);
        return false;
    }
    bool Do(const std::vector<std::string>& args) {
        if (Xdo(args))
            return true;
        Fail("xdotool failed");
        return false;
    }
    void Fail(const std::string& text) {
        if (!failed.exchange(true))
            why = text;
    }

private:
    std::thread thread_;
};

class RealX : public test::WindowTest {
protected:
    // A window connected to the simulator, active, with the focus in the file list.
    void Open(Qvsim& sim) {
        w = test::ConnectedWindow(sim.Port());
        ASSERT_TRUE(w->IsConnected());
        list = Control<TFileList>(w, "ListView1");
        view = list->CurrentView();
        view->setFocus();
        ASSERT_TRUE(test::WaitFor([this] { return view->hasFocus(); }, test::RunEvents));
    }
    // Chooses the entry shown as caption as a click would: current and alone selected.
    void Choose(const QString& caption) {
        const int row = Row(list, caption);
        ASSERT_GE(row, 0) << caption.toStdString();
        view->setCurrentIndex(view->model()->index(row, 0));
        ASSERT_EQ(list->SelectedCount(), 1);
    }
    // Lets the window run until the user's script is over and done() holds; on failure says
    // what the user's script found and how the simulator's log ends.
    ::testing::AssertionResult RunUntil(User& user, const Qvsim& sim,
                                        const std::function<bool()>& done) {
        if (test::WaitFor([&] { return user.finished && done(); }, 60s, test::RunEvents))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure();
        failure << (user.finished ? "" : "the user's script did not end; ") << user.why << "\nlog:";
        const auto log = sim.Log();
        for (std::size_t i = log.size() > 30 ? log.size() - 30 : 0; i < log.size(); ++i)
            failure << "\n  " << log[i];
        return failure;
    }
    void TearDown() override {
        w.reset();
        test::WindowTest::TearDown();
    }

    std::unique_ptr<TFQVDir> w;
    TFileList* list = nullptr;
    QAbstractItemView* view = nullptr;
};

// The line paced at 1200 baud: a delete, a listing or a copy lasts long enough for the keys
// xdotool types after its first packet to arrive while it runs.
const std::vector<std::string> kSlowLine{"--baud", "1200"};

TEST_F(RealX, DeleteEndAndCopyTypedAheadActInOrder) {
    Qvsim sim(kSlowLine);
    test::ErrorRecorder errors;
    // The keys typed ahead reach the list, not a delete question (turned off here).
    gui::SaveConfirmDelete(false);
    Open(sim);
    const QString last = list->Caption(list->Count() - 1);
    ASSERT_NE(last, "HELLO");
    Choose("HELLO");
    const std::size_t start = sim.Log().size();

    // Delete; as soon as the calculator gets the delete's change of directory, End and Ctrl+C.
    std::size_t typedAt = 0;
    User user;
    user.Start([&](User& u) {
        if (!u.Do({"key", "Delete"}) || !u.WaitFor(sim, "cmd E", start))
            return;
        if (!u.Do({"key", "End", "ctrl+c"}))
            return;
        typedAt = sim.Log().size();
    });
    // Until the copy has ended: at this speed BIG's first block outlasts the time a block may
    // take, so it fails after it; either way the status bar then says how the copy ended.
    QLabel* status = Control<QLabel>(w, "StatusPanel0");
    ASSERT_TRUE(RunUntil(user, sim, [&] {
        const std::size_t get = FindLogLine(sim.Log(), "cmd G", start);
        return get != std::string::npos &&
               (status->text().startsWith("Copy of ") || status->text().startsWith("Received "));
    }));
    ASSERT_FALSE(user.failed) << user.why;

    const auto log = sim.Log();
    const std::size_t purge = FindLogLine(log, "eval 'HELLO' IFERR PURGE", start);
    ASSERT_NE(purge, std::string::npos);
    // The keys were typed before the purge reached the calculator: they were typed ahead.
    EXPECT_LT(typedAt, purge + 1);
    EXPECT_EQ(FindLogLine(log, "eval '" + last.toStdString() + "' IFERR PURGE", start),
              std::string::npos);
    // The copy waited for the delete and fetched the entry End had chosen.
    const std::size_t get = FindLogLine(log, "cmd G", start);
    EXPECT_GT(get, purge);
    EXPECT_EQ(FindLogLine(log, "packet-in " + last.toStdString(), get), get + 1);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(RealX, KeyTypedDuringAListingRunsAfterIt) {
    Qvsim sim(kSlowLine);
    test::ErrorRecorder errors;
    Open(sim);
    Choose("NOTE");
    const std::size_t start = sim.Log().size();

    // F5 lists the directory again (and puts the focus in the tree); during the listing Ctrl+C
    // copies the entry still chosen in the list.
    std::size_t typedAt = 0;
    User user;
    user.Start([&](User& u) {
        if (!u.Do({"key", "F5"}) || !u.WaitFor(sim, "cmd L", start))
            return;
        if (!u.Do({"key", "ctrl+c"}))
            return;
        typedAt = sim.Log().size();
    });
    ASSERT_TRUE(RunUntil(user, sim, [&] {
        const auto log = sim.Log();
        const std::size_t get = FindLogLine(log, "cmd G", start);
        return get != std::string::npos && FindLogLine(log, "eot-out", get) != std::string::npos;
    }));
    ASSERT_FALSE(user.failed) << user.why;

    const auto log = sim.Log();
    const std::size_t listing = FindLogLine(log, "cmd L", start);
    const std::size_t listed = FindLogLine(log, "reply-ack", listing);
    ASSERT_NE(listed, std::string::npos);
    EXPECT_LE(typedAt, listed);
    const std::size_t get = FindLogLine(log, "cmd G", start);
    EXPECT_GT(get, listed);
    EXPECT_EQ(FindLogLine(log, "packet-in NOTE", get), get + 1);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(RealX, EscapeTypedDuringACopyCancelsIt) {
    // At 9600 baud BIG takes over a minute; the line is not slower, so that each 1 KB block
    // arrives well within the copy's time limit.
    Qvsim sim({"--baud", "9600"});
    test::ErrorRecorder errors;
    Open(sim);
    Choose("BIG");
    const std::size_t start = sim.Log().size();

    // Ctrl+C copies BIG; once its blocks flow, Escape goes to
    // the progress window, which has the focus, and cancels the copy.
    User user;
    user.Start([&](User& u) {
        if (!u.Do({"key", "ctrl+c"}) || !u.WaitFor(sim, "block-out 2 ", start))
            return;
        u.Do({"key", "Escape"});
    });
    QLabel* status = Control<QLabel>(w, "StatusPanel0");
    ASSERT_TRUE(RunUntil(user, sim, [&] { return status->text().contains("cancelled"); }));
    ASSERT_FALSE(user.failed) << user.why;
    EXPECT_EQ(status->text(), "Copy of BIG cancelled; the connection was closed. Press Connect to "
                              "resume.");
    const auto log = sim.Log();
    EXPECT_NE(FindLogLine(log, "can-in", start), std::string::npos);
    EXPECT_EQ(FindLogLine(log, "eot-out", start), std::string::npos);
    EXPECT_FALSE(Control<QWidget>(w, "FCmStatus")->isVisible());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(RealX, DoubleClickDuringAListingOpensTheDirectoryAfterIt) {
    Qvsim sim(kSlowLine);
    test::ErrorRecorder errors;
    Open(sim);
    const int row = Row(list, "GAMES");
    ASSERT_GE(row, 0);
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    const QPoint at = view->viewport()->mapToGlobal(rect.center());
    const std::size_t start = sim.Log().size();

    std::size_t clickedAt = 0;
    User user;
    user.Start([&](User& u) {
        if (!u.Do({"key", "F5"}) || !u.WaitFor(sim, "cmd L", start))
            return;
        if (!u.Do({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click",
                   "--repeat", "2", "--delay", "80", "1"}))
            return;
        clickedAt = sim.Log().size();
    });
    ASSERT_TRUE(RunUntil(user, sim, [&] { return w->ShownPath() == "\\\\GAMES" && !w->Busy(); }));
    ASSERT_FALSE(user.failed) << user.why;

    const auto log = sim.Log();
    const std::size_t listed = FindLogLine(log, "reply-ack", FindLogLine(log, "cmd L", start));
    ASSERT_NE(listed, std::string::npos);
    EXPECT_LE(clickedAt, listed);
    // GAMES is listed after the refresh's listing, which it did not interrupt.
    EXPECT_NE(FindLogLine(log, "cmd L", listed), std::string::npos);
    EXPECT_TRUE(test::WaitFor([&] { return Row(list, "ARCADE") >= 0; }, test::RunEvents));
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

} // namespace
