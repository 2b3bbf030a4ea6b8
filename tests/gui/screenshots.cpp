// Takes pictures of the program's windows as a real X server shows them, for a person to look
// at: the main window connected to the simulator in each view style, the log window, the
// capture window, the help viewer and the dialogs. Not a test: scripts/screenshots.sh runs it
// under Xvfb at the scales to look at.
//
//   gui_screenshots FOLDER [--dark]
#include "Qvsim.h"
#include "ShotRun.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "app/Translations.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/TFCapture.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TFDownLd.h"
#include "dialogs/TFProperty.h"
#include "dialogs/TFSendAll.h"
#include "dialogs/TLogForm.h"
#include "dialogs/TURLForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace kestrix;
using namespace kestrix::gui;

namespace {

QString gFolder;

// The window's control of type T named name; without it there is no picture to take.
template <class T> T* Find(const QObject* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "gui_screenshots: no control %s\n", name);
        std::exit(1);
    }
    return found;
}

void Settle(int ms = 300) {
    shots::Settle(ms);
}

using shots::Finish;

// What the X server shows of the window, frame included where a window manager draws one.
void Shoot(QWidget* window, const QString& name) {
    window->raise();
    Settle();
    const QRect r = window->frameGeometry();
    const QPixmap shot = window->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    const QString path = gFolder + "/" + name + ".png";
    shot.save(path);
    std::printf("%s %dx%d (device %dx%d)\n", qPrintable(path), r.width(), r.height(), shot.width(),
                shot.height());
    // What the window manager lets the user do with the window (minimise, maximise...).
    const QString xprop = QString("xprop -id %1 _NET_WM_ALLOWED_ACTIONS 2>&1")
                              .arg(static_cast<qulonglong>(window->winId()));
    if (FILE* pipe = ::popen(qPrintable(xprop), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, pipe))
            std::printf("    %s", line);
        ::pclose(pipe);
    }
}

// A screen with a frame, a diagonal and some text-like dots: layout B.
std::string TestScreen() {
    std::string s(1091, '\0');
    s[0] = '\x01';
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 131; ++x) {
            const bool dark = x == 0 || y == 0 || x == 130 || y == 63 || x == 2 * y ||
                              (y > 20 && y < 30 && x > 10 && x < 120 && (x / 3 + y) % 4 == 0);
            if (dark)
                s[static_cast<std::size_t>(17 * y + 2 + x / 8)] |= static_cast<char>(1u << (x % 8));
        }
    return s;
}

// Shows a modal dialog, takes its picture once it is up and closes it.
void ShootModal(QDialog* dialog, const QString& name, const std::function<void()>& open) {
    QTimer::singleShot(500, dialog, [dialog, name] {
        Shoot(dialog, name);
        dialog->done(0);
    });
    open();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gui_screenshots FOLDER [--dark]\n");
        return 2;
    }
    const bool dark = argc > 2 && std::string(argv[2]) == "--dark";
    const std::string config = std::string(argv[1]) + "/config";
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
    test::Qvsim sim;
    ::setenv(
        "KESTRIX_EXTRA_PORTS",
        (sim.Port() + ":/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").c_str(),
        1);

    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestrix");
    QApplication::setOrganizationName("Tarvell");
    if (dark) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QPalette p;
        p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
        p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
        p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
        p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
        p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
        p.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
        p.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
        QApplication::setPalette(p);
    }
    gFolder = QString::fromLocal8Bit(argv[1]);
    // The language of the environment (LANGUAGE=de, fr), as the program chooses it.
    InstallTranslations(QLocale::system(), {QStringLiteral(KESTRIX_QM_DIR)});

    TFQVDir w;
    w.EndProgramOnClose = false;
    auto* ports = Find<TPortSelector>(&w, "ComboBox1");
    auto* list = Find<TFileList>(&w, "ListView1");
    auto* logForm = Find<TLogForm>(&w, "LogForm");
    auto* capture = Find<TFCapture>(&w, "FCapture");
    auto* instructions = Find<TFDownLd>(&w, "FDownLd");
    auto* properties = Find<TFProperty>(&w, "FProperty");
    auto* status = Find<TFCmStatus>(&w, "FCmStatus");
    w.move(40, 40);
    w.show();
    Settle();
    Shoot(&w, "main-disconnected");
    ports->setCurrentText(QString::fromStdString(sim.Port()));
    Finish(w.ConnectSelectedPort());
    Settle();
    const struct {
        QAction* action;
        const char* name;
    } styles[] = {{Find<QAction>(&w, "Details1"), "main-details"},
                  {Find<QAction>(&w, "SmallIcons1"), "main-small-icons"},
                  {Find<QAction>(&w, "List1"), "main-list"}};
    for (const auto& s : styles) {
        s.action->trigger();
        list->SetSelected(1, true);
        Shoot(&w, s.name);
    }
    Find<QAction>(&w, "Details1")->trigger();
    ports->setCurrentIndex(ports->findText("/dev/serial/by-id/", Qt::MatchStartsWith));
    Shoot(&w, "main-long-port");
    // The port chosen is pulled out: it stays, marked as not there.
    ports->SetPorts(PortSelectorItems(), -1, "/dev/ttyUSB0");
    Settle();
    Shoot(&w, "main-absent-port");
    ports->SetPorts(PortSelectorItems(), 0);
    ports->setCurrentText(QString::fromStdString(sim.Port()));

    // Each menu as it opens, and the list's pop-up menu.
    for (QAction* title : w.menuBar()->actions()) {
        QMenu* menu = title->menu();
        if (!menu)
            continue;
        menu->popup(w.menuBar()->mapToGlobal(w.menuBar()->actionGeometry(title).bottomLeft()));

        Shoot(menu, "menu-" + menu->objectName());
        menu->hide();
    }
    auto* popup = Find<QMenu>(&w, "PopupMenu1");
    popup->popup(w.mapToGlobal(QPoint(260, 140)));
    Shoot(popup, "menu-popup");
    popup->hide();

    // A copy, so that the log and the status bar have something to say.
    list->SetSelected(1, false);
    for (int row = 0; row < list->Count(); ++row)
        list->SetSelected(row, list->Caption(row) == "NOTE");
    Finish(w.Copy1Click());
    Shoot(&w, "main-after-copy");
    // The same variable given back as AA: its result stays through the refresh that follows.
    const QString copied = LocalFilesOf(QApplication::clipboard()->mimeData()).value(0);
    const QString aa = QString::fromStdString(config) + "/AA.qv";
    QFile::remove(aa);
    if (QFile::copy(copied, aa)) {
        auto* files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(aa)});
        QApplication::clipboard()->setMimeData(files);
        Find<QAction>(&w, "Pastel1")->trigger();
        auto* timer = Find<QTimer>(&w, "Timer1");
        for (int i = 0; i < 100 && (w.Busy() || timer->isActive()); ++i)
            Settle(100);
        Settle();
        Shoot(&w, "main-after-put-and-refresh");
    }

    Find<QAction>(&w, "mnuLog")->trigger();
    logForm->move(w.frameGeometry().right() + 10, 40);
    Shoot(logForm, "log");

    capture->ShowScreen(TestScreen());
    Shoot(capture, "capture");
    capture->resize(capture->size() + QSize(150, 90));
    Shoot(capture, "capture-enlarged");
    capture->hide();

    w.HelpCollection = QString::fromLocal8Bit(std::getenv("KESTRIX_HELP_COLLECTION"));
    w.mnuContentsHelpClick();
    w.Help()->move(30, 30);
    Shoot(w.Help(), "help");
    w.Help()->hide();

    TURLForm about(&w);
    ShootModal(&about, "about", [&] { about.exec(); });
    ShootModal(instructions, "instructions", [&] { instructions->Prompt(1); });
    ShootModal(properties, "properties", [&] { properties->ShowFiles("NOTE\nX\n", 2345, 12); });
    QString many;
    for (int i = 0; i < 24; ++i)
        many += QString("VAR%1\n").arg(i);
    ShootModal(properties, "properties-many", [&] { properties->ShowFiles(many, 70005, 72); });
    QTimer::singleShot(100, status, [&] {
        status->UpdateStatus({"Received 1024 of 2048 bytes\r\n50 %\r\n960 bytes/s",
                              EventKind::Progress, 1024, 2048, 0});
    });
    ShootModal(status, "status", [&] { status->Execute("Copying A_RATHER_LONG_NAME.qv", true); });
    TFSendAll sendAll(&w, "9600");
    sendAll.move(30, 30);
    sendAll.show();
    Shoot(&sendAll, "send-to-all");
    sendAll.hide();
    QTimer::singleShot(100, status, [&] {
        status->UpdateStatus({"", EventKind::Progress, 10, 100, 0});
    });
    ShootModal(status, "capture-waiting", [&] {
        status->Execute("Capturing Screen", true, "Waiting for the calculator's screen\u2026");
    });
    w.close();
    return 0;
}
