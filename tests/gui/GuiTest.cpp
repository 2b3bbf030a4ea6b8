#include "GuiTest.h"

#include "app/ErrorDisplay.h"
#include "dialogs/Settings.h"

#include <QApplication>
#include <QSettings>

#include <cstdlib>

namespace kestrix::test {

void EnsureApplication() {
    if (QApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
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
    gui::SetErrorSink({});
}

} // namespace kestrix::test
