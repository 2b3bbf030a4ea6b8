// The main window's place and size on a real X server with a window manager, at scale 2 on a
// small screen (run-under-x.sh with a 1366 x 800 screen and QT_SCALE_FACTOR=2, see
// CMakeLists.txt): a restored window fits the screen, a size that fits comes back as stored in
// device-independent pixels, and closing stores what the window really had.
#include "GuiTest.h"
#include "WaitFor.h"

#include "app/TFQVDir.h"
#include "dialogs/Settings.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace kestrix;
using namespace kestrix::gui;
using namespace std::chrono_literals;
using test::Control;

namespace {

class RealXScreen : public test::WindowTest {
protected:
    // A window restored from the stored values, shown, and settled under the window manager.
    std::unique_ptr<TFQVDir> Restored(int left, int top, int width, int height) {
        {
            PositionStore store("Connectivity");
            store.WriteInteger("Left", left);
            store.WriteInteger("Top", top);
            store.WriteInteger("Width", width);
            store.WriteInteger("Height", height);
        }
        auto w = test::NewWindow();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The frame comes from the window manager a moment after the window is mapped.
        test::WaitFor([&] { return w->frameGeometry() != w->geometry(); }, 3s, test::RunEvents);
        QTest::qWait(300);
        return w;
    }
    // Closes w as the program's main window does, which stores its place; returns the stored
    // rectangle (outer position, inner size).
    QRect CloseAndReadStored(std::unique_ptr<TFQVDir>& w) {
        w->EndProgramOnClose = true;
        bool ended = false;
        QObject::connect(w.get(), &TFQVDir::ProgramEnds, [&] { ended = true; });
        w->close();
        EXPECT_TRUE(test::WaitFor([&] { return ended; }, 10s, test::RunEvents));
        PositionStore store("Connectivity");
        return {store.ReadInteger("Left", -1), store.ReadInteger("Top", -1),
                store.ReadInteger("Width", -1), store.ReadInteger("Height", -1)};
    }
};

TEST_F(RealXScreen, AtScaleTwoTheWindowFitsTheScreenAndClosingStoresWhatItHad) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    ASSERT_EQ(screen->geometry().size(), QSize(683, 400)) << "run on a 1366 x 800 screen";
    const QRect available = screen->availableGeometry();

    // What a window of 760 x 460 at 201, 170 stored at scale 1 reads as here: twice as large as
    // the screen, and partly off it.
    {
        auto w = Restored(402, 340, 1520, 920);
        const QRect outer = w->frameGeometry();
        EXPECT_TRUE(available.contains(outer))
            << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        // The Connect button and the status bar are in sight.
        QWidget* connect =
            Control<QToolBar>(w, "ToolBar2")->widgetForAction(Control<QAction>(w, "ToolButton4"));
        ASSERT_NE(connect, nullptr);
        const QRect button(connect->mapToGlobal(QPoint(0, 0)), connect->size());
        EXPECT_TRUE(available.contains(button));
        QStatusBar* status = Control<QStatusBar>(w, "StatusBar2");
        EXPECT_TRUE(available.contains(QRect(status->mapToGlobal(QPoint(0, 0)), status->size())));

        const QRect had(w->pos(), w->size());
        EXPECT_EQ(CloseAndReadStored(w), had);
    }

    // A window that fits comes back at the size it was stored with, not twice that, and is
    // stored again as it was.
    {
        auto w = Restored(60, 50, 400, 250);
        EXPECT_EQ(w->size(), QSize(400, 250));
        // The font stored by the first window is the one it had: the text is not scaled twice.
        EXPECT_EQ(w->font(), QApplication::font(w.get()));
        EXPECT_TRUE(available.contains(w->frameGeometry()));
        const QRect had(w->pos(), w->size());
        EXPECT_EQ(CloseAndReadStored(w), had);
        EXPECT_EQ(had.size(), QSize(400, 250));
    }
}

} // namespace
