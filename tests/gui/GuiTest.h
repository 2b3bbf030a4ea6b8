// Shared set-up of the GUI tests: one offscreen QApplication for the test executable, settings
// in the test's own XDG_CONFIG_HOME, and a recorder for the error display.
#pragma once

#include <QString>
#include <QStringList>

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

} // namespace kestrix::test
