// Kestrix: the desktop connectivity kit for T1 and T2 graphing calculators.
#include "TFQVDir.h"
#include "Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestrix");
    QApplication::setOrganizationName("Tarvell");
    QApplication::setApplicationVersion(KESTRIX_VERSION_STRING);
    QApplication::setDesktopFileName("kestrix");
    // The user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), where a catalogue has it.
    kestrix::gui::InstallTranslations(
        QLocale::system(),
        kestrix::gui::TranslationFolders(QCoreApplication::applicationDirPath()));

    // The program is a window; it takes object files to send (a file manager's "Open with").
    QCommandLineParser options;
    options.setApplicationDescription(QCoreApplication::translate(
        "main", "Kestrix links a T1 or T2 graphing calculator to this PC over a serial cable."));
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument(
        "files",
        QCoreApplication::translate("main", "Object files (.qv) to send to the calculator."),
        "[FILE.qv...]");

    options.process(app);

    // Desktops without a configured icon theme still get the standard pictures.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor")
        QIcon::setThemeName("Adwaita");
    QIcon::setFallbackThemeName("hicolor");

    kestrix::gui::TFQVDir window;
    QObject::connect(&window, &kestrix::gui::TFQVDir::ProgramEnds, &app,
                     [] { QCoreApplication::exit(0); });
    window.show();
    const QStringList files = options.positionalArguments();
    if (!files.isEmpty())
        QTimer::singleShot(0, &window, [&window, files] { window.OpenObjectFiles(files); });
    return QApplication::exec();
}
