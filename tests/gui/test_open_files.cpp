// Object files handed to the window on its command line ("Open with Kestrix").
#include "GuiTest.h"
#include "Qvsim.h"
#include "TempFolder.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

using namespace kestrix;
using namespace kestrix::gui;
using test::Control;
using test::Qvsim;

namespace {

// Answers the message boxes that open while it lives: Yes (or No) to questions, OK to the rest;
// records "title: text" of each.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(bool yes)
        : yes_(yes) {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start();
    }
    QStringList seen;

private:
    void Look() {
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(widget); b && b->isVisible())
                box = b;
        // A box lives on its caller's stack: the next one may take the same address.
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        seen << box->text();
        QAbstractButton* button = box->button(yes_ ? QMessageBox::Yes : QMessageBox::No);
        if (!button)
            button = box->button(QMessageBox::Ok);
        button->click();
    }
    bool yes_;
    QTimer timer_;
};

// A T1 real-number object file (the simulator's default family).
std::string WriteObjectFile(const test::TempFolder& folder, const std::string& name) {
    const std::string path = folder / name;
    std::string data = "QVQVT1-R";
    // Prologue 0x02933, then 16 nibbles of value: exponent 000, mantissa 1, sign 0.
    data += std::string("\x33\x29\x00\x00\x00\x00\x00\x00\x10\x00\x00", 11);
    std::ofstream(path, std::ios::binary) << data;
    return path;
}

long Count(const Qvsim& sim, const std::string& prefix) {
    return static_cast<long>(sim.LogLines(prefix).size());
}

class OpenFiles : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w = test::WindowOn(sim.Port());
    }

    Qvsim sim;
    test::TempFolder folder;
    std::unique_ptr<TFQVDir> w;
};

TEST_F(OpenFiles, YesConnectsAndSendsTheReadableFilesIntoTheShownDirectory) {
    const std::string file = WriteObjectFile(folder, "ONE.qv");
    test::ErrorRecorder errors;
    BoxAnswerer answer(true);
    w->OpenObjectFiles({QString::fromStdString(file), QString::fromStdString(folder / "gone.qv")});
    test::Idle(w);

    ASSERT_EQ(answer.seen.size(), 2) << answer.seen.join("|").toStdString();
    EXPECT_TRUE(answer.seen[0].contains("gone.qv")) << answer.seen[0].toStdString();
    EXPECT_TRUE(
        answer.seen[1].contains("after connecting on " + QString::fromStdString(sim.Port())))
        << answer.seen[1].toStdString();
    EXPECT_TRUE(answer.seen[1].contains("ONE.qv"));
    EXPECT_FALSE(answer.seen[1].contains("gone.qv"));
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    ASSERT_TRUE(w->IsConnected());
    EXPECT_EQ(Count(sim, "cmd P"), 1);
    test::Finish(w->Timer1Click());
    EXPECT_TRUE(test::Captions(Control<TFileList>(w, "ListView1")).contains("ONE"));

    // Connected, the question names the shown directory, and nothing connects again.
    const long connects = Count(sim, "cmd V");
    w->OpenObjectFiles({QString::fromStdString(file)});
    test::Idle(w);
    // ONE is on the calculator now: the paste path asks before replacing it.
    ASSERT_EQ(answer.seen.size(), 4) << answer.seen.join("|").toStdString();
    EXPECT_TRUE(answer.seen[2].contains("the calculator's directory HOME"))
        << answer.seen[2].toStdString();
    EXPECT_EQ(answer.seen[3], "ONE already exists. Replace it?");
    EXPECT_EQ(Count(sim, "cmd P"), 2);
    EXPECT_EQ(Count(sim, "cmd V"), connects);
}

TEST_F(OpenFiles, NoLeavesTheWindowAsItWas) {
    const std::string file = WriteObjectFile(folder, "ONE.qv");
    BoxAnswerer answer(false);
    w->OpenObjectFiles({QString::fromStdString(file)});
    test::Idle(w);
    EXPECT_EQ(answer.seen.size(), 1);
    EXPECT_FALSE(w->IsConnected());
    EXPECT_EQ(Count(sim, "cmd "), 0);
}

} // namespace
