// Kestrix: the desktop connectivity kit for T1 and T2 graphing calculators.
#include "TFQVDir.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestrix");
    QApplication::setOrganizationName("Tarvell");
    QApplication::setDesktopFileName("kestrix");
    // Desktops without a configured icon theme still get the standard pictures.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor")
        QIcon::setThemeName("Adwaita");
    QIcon::setFallbackThemeName("hicolor");

    kestrix::gui::TFQVDir window;
    QObject::connect(&window, &kestrix::gui::TFQVDir::ProgramEnds, &app,
                     [] { QCoreApplication::exit(0); });
    window.show();
    return QApplication::exec();
}
