// The application's error display: what a window command does with a failure it does not
// handle itself. A message box titled "Kestrix" with an error icon and an OK button shows the
// error's message; the program goes on.
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace kestrix::gui {

// The message as the box shows it: line breaks for the screen, and a period added when the
// message ends in a character that sorts after "." (the system's messages end in "." or ")").
QString ErrorBoxText(const std::exception& error);
// The extra explanation a KestrixError carries (empty for other errors).
QString ErrorBoxDetail(const std::exception& error);

// Where error boxes go. Tests install a recorder; an empty function restores the box.
using ErrorSink = std::function<void(const QString& text, const QString& detail)>;
void SetErrorSink(ErrorSink sink);

void ShowError(QWidget* parent, const std::exception& error);

// Runs a window command; a failure goes to the error display instead of the event loop.
template <class Fn> void RunCommand(QWidget* parent, Fn&& command) {
    try {
        command();
    } catch (const std::exception& error) {
        ShowError(parent, error);
    }
}

} // namespace kestrix::gui
