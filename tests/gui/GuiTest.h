// Shared set-up of the GUI tests: one offscreen QApplication for the test executable, settings
// in the test's own XDG_CONFIG_HOME, a recorder for the error display, the window's controls by
// object name, and main windows ready for a test (connected to a simulator when asked).
#pragma once

#include <QApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "WaitFor.h"
#include "app/Task.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrix::gui {
class TFileList;
class TFQVDir;
} // namespace kestrix::gui

namespace kestrix::test {

// Creates the application on first use (offscreen, no system serial ports).
void EnsureApplication();
// Empties both settings stores (connection and window positions).
void ClearSettings();

// Collects the texts of the error boxes while it lives; no box is shown.
class ErrorRecorder {
public:
    ErrorRecorder();
    ~ErrorRecorder();
    QStringList texts;
    QStringList details;
};

// Lets the events run for a moment: what a GUI test's WaitFor does between its looks, since
// what it waits for mostly happens in the event loop (test::WaitFor(done, RunEvents)).
void RunEvents();

// Raised by Control when the control is not there: the test fails at that line and goes no
// further, instead of using a null pointer.
class MissingControl : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fails the test with what and raises MissingControl.
[[noreturn]] void ControlNotFound(const std::string& what);
template <class T> T* OneFound(const QList<T*>& found, const char* name, const QString& where) {
    if (found.size() != 1)
        ControlNotFound(std::to_string(found.size()) + " controls named " + name + " of type " +
                        T::staticMetaObject.className() + " in " + where.toStdString());
    return found.front();
}

// The one child of window (at any depth) of type T named name. A missing or ambiguous name
// fails the test and raises MissingControl.
template <class T> T* Control(const QObject* window, const char* name) {
    return OneFound(window->findChildren<T*>(QString::fromLatin1(name)), name,
                    window->objectName());
}
template <class T, class W> T* Control(const std::unique_ptr<W>& window, const char* name) {
    return Control<T>(window.get(), name);
}
// The one window without a parent (the help viewer) of type T named name; as Control.
template <class T> T* TopLevel(const char* name) {
    QList<T*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(widget); t && t->objectName() == QLatin1String(name))
            found << t;
    return OneFound(found, name, "the application");
}

// The serial ports (device paths separated by ':') that the port selectors of windows made from
// now on list; the tests' windows never list the system's own ports.
void OfferPorts(const std::string& ports);
// A main window for a test: closing it does not end the program.
std::unique_ptr<gui::TFQVDir> NewWindow();
// A new window offering port as its only port, with port chosen in the port selector.
std::unique_ptr<gui::TFQVDir> WindowOn(const std::string& port);
// A window connected on port as the user connects: shown at 640 x 420 and active (shortcuts
// need an active window), the port chosen and the connect button pressed.
std::unique_ptr<gui::TFQVDir> ConnectedWindow(const std::string& port);

// Runs a command of the window (a coroutine, as a menu item runs it but without the queue of
// commands) and waits for its end with the events running; returns its result or raises its
// failure. A command that does not end in time fails the test.
template <class T> T Finish(gui::Task<T> command) {
    struct State {
        bool over = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    };
    auto state = std::make_shared<State>();
    if constexpr (std::is_void_v<T>)
        gui::Spawn(std::move(command), [state](std::exception_ptr error) {
            state->error = error;
            state->over = true;
        });
    else
        gui::Spawn(std::move(command), [state](std::exception_ptr error, std::optional<T> value) {
            state->error = error;
            state->value = std::move(value);
            state->over = true;
        });
    if (!WaitFor([&] { return state->over; }, RunEvents))
        ControlNotFound("the end of a command");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}
// Waits until the window runs no command and has none waiting: the end of what the controls
// started. False (and a test failure) when that takes too long.
bool Idle(const gui::TFQVDir& window);
template <class W> bool Idle(const std::unique_ptr<W>& window) {
    return Idle(*window);
}

// The row of the file list's entry shown as caption (-1: none).
int Row(const gui::TFileList* list, const QString& caption);
// The captions of the file list, in row order.
QStringList Captions(const gui::TFileList* list);
// Selects the entries shown as captions and no other.
void SelectOnly(gui::TFileList* list, const QStringList& captions);

// The fixture of the main window's tests: the application, empty settings, and no offered
// ports left behind for the next test.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Answers the message boxes named name that open from now on, one answer a box, by clicking
// the button whose caption (without its '&') is the answer; keeps each box's text.
class Answers : public QObject {
public:
    Answers(const QString& name, QStringList answers);
    QStringList texts;
    int Left() const { return static_cast<int>(answers_.size()); }

private:
    void Poll();
    QString name_;
    QStringList answers_;
    QTimer timer_;
};

} // namespace kestrix::test
