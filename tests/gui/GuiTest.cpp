#include "GuiTest.h"

#include "app/ErrorDisplay.h"
#include "dialogs/Settings.h"

#include <QApplication>
#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kestrix::test {

void EnsureApplication() {
    if (QApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
    // CTest runs the cases of one executable as separate processes, in parallel, with one
    // XDG_CONFIG_HOME: each process keeps its settings in a folder of its own below it.
    const char* base = std::getenv("XDG_CONFIG_HOME");
    const std::string root = base && *base ? base : "/tmp";
    const std::string own = root + "/kestrix-gui-test-" + std::to_string(::getpid());
    std::filesystem::create_directories(own);
    ::setenv("XDG_CONFIG_HOME", own.c_str(), 1);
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
