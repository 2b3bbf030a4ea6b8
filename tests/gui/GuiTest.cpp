/*
 * Prepares the surroundings of a GUI test and drives the main window from inside the event loop.
 * Order matters: the environment is set before the application is created, and the offered ports
 * before a window is made. WindowOn and ConnectedWindow each build on the step before, from a bare
 * window to a connected one. Waiting goes through RunEvents, since the window's commands advance
 * only while events are processed.
 */
#include "GuiTest.h"

#include "app/ErrorDisplay.h"
#include "app/FileList.h"
#include "app/PortSelector.h"
#include "app/TFQVDir.h"
#include "dialogs/Settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

namespace kestrix::test {

void RunEvents() {
    QTest::qWait(5);
}

void EnsureApplication() {
    if (QApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
    // CTest runs the cases of one executable as separate processes, in parallel, with one
    // XDG_CONFIG_HOME: each process keeps its settings in a folder of its own below it.
    const char* base = std::getenv("XDG_CONFIG_HOME");
    // An empty variable counts as an unset one, so both lead to /tmp.
    const std::string root = base && *base ? base : "/tmp";
    const std::string own = root + "/kestrix-gui-test-" + std::to_string(::getpid());
    std::filesystem::create_directories(own);
    ::setenv("XDG_CONFIG_HOME", own.c_str(), 1);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static. The application itself is never deleted here.
    static int argc = 1;
    static char name[] = "kestrix-gui-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void ClearSettings() {
    QSettings(gui::kOrganisation, gui::kApplication).clear();
    QSettings(gui::kOrganisation, gui::kPositionApplication).clear();
}

ErrorRecorder::ErrorRecorder() {
    gui::SetErrorSink([this](const QString& text, const QString& detail) {
        texts << text;
        details << detail;
    });
}

ErrorRecorder::~ErrorRecorder() {
    // The sink holds a pointer to this recorder and must be removed before the recorder is gone.
    gui::SetErrorSink({});
}

void ControlNotFound(const std::string& what) {
    // The failure is recorded before the throw, so the test fails even if something catches the
    // exception.
    ADD_FAILURE() << what;
    throw MissingControl(what);
}

void OfferPorts(const std::string& ports) {
    ::setenv("KESTRIX_EXTRA_PORTS", ports.c_str(), 1);
}

std::unique_ptr<gui::TFQVDir> NewWindow() {
    auto w = std::make_unique<gui::TFQVDir>();
    w->EndProgramOnClose = false;
    return w;
}

std::unique_ptr<gui::TFQVDir> WindowOn(const std::string& port) {
    OfferPorts(port);
    auto w = NewWindow();
    auto* selector = Control<gui::TPortSelector>(w, "ComboBox1");
    selector->setCurrentText(QString::fromStdString(port));
    EXPECT_EQ(selector->currentText().toStdString(), port);
    return w;
}

std::unique_ptr<gui::TFQVDir> ConnectedWindow(const std::string& port) {
    auto w = WindowOn(port);
    w->resize(640, 420);
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    Control<QAction>(w, "ToolButton4")->trigger();
    // Triggering the action only starts the command; the connection can be checked once the window
    // is idle.
    Idle(w);
    EXPECT_TRUE(w->IsConnected());
    // The identification's status dialog may have been the active window for a moment.
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    return w;
}

bool Idle(const gui::TFQVDir& window) {
    if (WaitFor([&] { return !window.Busy(); }, RunEvents))
        return true;
    ADD_FAILURE() << "the window's command did not end";
    return false;
}

int Row(const gui::TFileList* list, const QString& caption) {
    for (int i = 0; i < list->Count(); ++i)
        if (list->Caption(i) == caption)
            return i;
    return -1;
}

QStringList Captions(const gui::TFileList* list) {
    QStringList names;
    for (int i = 0; i < list->Count(); ++i)
        names << list->Caption(i);
    return names;
}

void SelectOnly(gui::TFileList* list, const QStringList& captions) {
    // Every row is set, so earlier selections are cleared. A caption that is not in the list is
    // passed over silently.
    for (int i = 0; i < list->Count(); ++i)
        list->SetSelected(i, captions.contains(list->Caption(i)));
}

void WindowTest::SetUp() {
    EnsureApplication();
    ClearSettings();
}

void WindowTest::TearDown() {
    ::unsetenv("KESTRIX_EXTRA_PORTS");
}

Answers::Answers(const QString& name, QStringList answers)
    : name_(name)
    , answers_(std::move(answers)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
}

void Answers::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box answered already may still be on its way out.
    if (!box || box->objectName() != name_ || answers_.isEmpty() ||
        box->property("answered").toBool())
        return;
    // The caption "&Yes" matches the answer "Yes". If no button matches, no answer is used up and
    // the box stays open.
    for (QAbstractButton* button : box->buttons())
        if (button->text().remove('&') == answers_.front()) {
            // The box is marked and the answer removed before the click, because the click can run
            // code that opens the next box and polls again.
            box->setProperty("answered", true);
            texts << box->text();
            answers_.takeFirst();
            button->click();
            return;
        }
}

} // namespace kestrix::test
