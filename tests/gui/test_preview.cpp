// What a variable holds, in the window: the Type column, the preview pane (Space, the pane shown,
// the values kept until a refresh, the Fetch button of a large entry) and the copies of a value
// to the clipboard, against the simulator with a memory of fixtures built here.
#include "GuiTest.h"
#include "Qvsim.h"
#include "TempFolder.h"
#include "WaitFor.h"

#include "app/FileList.h"
#include "app/Preview.h"
#include "app/TFQVDir.h"
#include "dialogs/TFProperty.h"
#include "support/Utils.h"
#include "tests/objfile/NibbleWriter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

using namespace kestrix;
using namespace kestrix::gui;
using test::Control;
using test::Qvsim;
using test::Row;
using test::SelectOnly;

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A graphic of 10 x 3 pixels: row 0 has its leftmost pixel dark, row 1 its rightmost, row 2
// all ten. A row is 2 x ceil(10 / 8) = 4 nibbles; bit k of nibble j is pixel 4 j + k.
std::string Graphic() {
    kestrix::testing::NibbleWriter w;
    w.Field5(0x02B1E).Field5(5 + 5 + 5 + 3 * 4).Field5(3).Field5(10);
    w.Nibble(0x1).Nibble(0).Nibble(0).Nibble(0);
    w.Nibble(0).Nibble(0).Nibble(0x2).Nibble(0);
    w.Nibble(0xF).Nibble(0xF).Nibble(0x3).Nibble(0);
    return w.Bytes();
}

// A string of count characters 'A'.
std::string LongString(std::size_t count) {
    kestrix::testing::NibbleWriter w;
    w.Field5(0x02A2C).Field5(static_cast<std::uint32_t>(5 + 2 * count));
    for (std::size_t i = 0; i < count; ++i)
        w.Field2('A');
    return w.Bytes();
}

// The calculator's memory of these tests: the demo's real X (42.), the graphic G, a string BIG
// too large to fetch by itself, a real Y, and the directory SUB holding X.
fs::path Fixtures(const test::TempFolder& folder) {
    const fs::path demo = folder / "demo";
    {
        Qvsim dumper({"--dump-tree", demo.string()});
        dumper.Stop();
    }
    const fs::path tree = folder / "tree";
    fs::create_directories(tree / "SUB");
    fs::copy_file(demo / "X.qv", tree / "X.qv");
    fs::copy_file(demo / "X.qv", tree / "Y.qv");
    fs::copy_file(demo / "X.qv", tree / "SUB" / "X.qv");
    WriteFile(tree / "G.qv", Graphic());
    WriteFile(tree / "BIG.qv", LongString(5000));
    return tree;
}

// The simulator's fetches of a variable from the log line from on.
long Fetches(const Qvsim& sim, std::size_t from) {
    const auto log = sim.Log();
    long count = 0;
    for (std::size_t i = from; i < log.size(); ++i)
        count += log[i].rfind("cmd G", 0) == 0 ? 1 : 0;
    return count;
}

// Hears whether the widget it filters was shown.
class ShowSeen : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        seen = seen || event->type() == QEvent::Show;
        return QObject::eventFilter(watched, event);
    }
};

class Preview : public test::WindowTest {
protected:
    void SetUp() override {
        test::WindowTest::SetUp();
        // The program's private temporary folder becomes the test's own, so that what other
        // tests running at the same time leave there does not count.
        if (const char* was = std::getenv("XDG_RUNTIME_DIR"))
            oldRuntime = was;
        ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        sim =
            std::make_unique<Qvsim>(std::vector<std::string>{"--tree", Fixtures(folder).string()});
        w = test::ConnectedWindow(sim->Port());
        list = Control<TFileList>(w, "ListView1");
        pane = Control<TPreviewPane>(w, "Preview1");
        view = list->CurrentView();
        view->setFocus();
    }
    void TearDown() override {
        w.reset();
        sim.reset();
        if (oldRuntime)
            ::setenv("XDG_RUNTIME_DIR", oldRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        test::WindowTest::TearDown();
    }

    // Selects the entry shown as caption (and makes it current) and presses Space.
    void Space(const QString& caption) {
        SelectOnly(list, {caption});
        view->selectionModel()->setCurrentIndex(view->model()->index(Row(list, caption), 0),
                                                QItemSelectionModel::NoUpdate);
        QTest::keyClick(view, Qt::Key_Space);
    }
    bool Shows(const QString& text) {
        return test::WaitFor([&] { return pane->Text->toPlainText() == text; }, test::RunEvents);
    }

    test::TempFolder folder, runtime;
    std::optional<std::string> oldRuntime;
    std::unique_ptr<Qvsim> sim;
    std::unique_ptr<TFQVDir> w;
    TFileList* list = nullptr;
    TPreviewPane* pane = nullptr;
    QAbstractItemView* view = nullptr;
};

TEST_F(Preview, TypeColumnNamesEachEntrysType) {
    const auto* header = list->ReportView()->model();
    EXPECT_EQ(header->headerData(2, Qt::Horizontal).toString(), "Type");
    const struct {
        const char* caption;
        const char* type;
    } cases[] = {
        {"X", "real number"},
        {"G", "graphic"},
        {"BIG", "string"},
        {"SUB", "directory"},
    };
    for (const auto& c : cases) {
        const int row = Row(list, c.caption);
        ASSERT_GE(row, 0) << c.caption;
        EXPECT_EQ(list->TypeText(row), c.type) << c.caption;
    }

    // Properties names each selected entry's type.
    SelectOnly(list, {"X", "G"});
    auto* properties = Control<TFProperty>(w, "FProperty");
    QStringList types;
    QTimer::singleShot(50, properties, [&] {
        for (int row = 0; row < properties->ListBox1->count(); ++row)
            types << properties->TypeAt(row);
        properties->done(1);
    });
    w->Property1Click();
    EXPECT_EQ(types, (QStringList{"graphic", "real number"}));
}

// The files in the program's private temporary folder (which the fixture makes the test's own).
std::set<std::string> TemporaryFiles() {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(TempDir()))
        if (!entry.is_directory())
            names.insert(entry.path().string());
    return names;
}

TEST_F(Preview, SpaceShowsARealsTextAndAGraphicsPictureAndKeepsThemUntilARefresh) {
    test::ErrorRecorder errors;
    ASSERT_EQ(TempDir().rfind(runtime.Path(), 0), 0u) << TempDir();
    const std::set<std::string> before = TemporaryFiles();
    ASSERT_FALSE(pane->isVisible());
    std::size_t start = sim->Log().size();
    Space("X");
    EXPECT_TRUE(pane->isVisible());
    ASSERT_TRUE(Shows("42."));
    EXPECT_TRUE(pane->Caption->text().contains("real number"))
        << pane->Caption->text().toStdString();
    EXPECT_EQ(Fetches(*sim, start), 1);
    EXPECT_TRUE(Control<QAction>(w, "mnuPreview")->isChecked());

    Space("G");
    ASSERT_TRUE(test::WaitFor([&] { return !pane->ShownPicture().isNull(); }, test::RunEvents));
    EXPECT_EQ(pane->PictureSize->text(), "10 × 3");
    const QImage shown = pane->ShownPicture();
    // Whole factors, nearest pixels: every pixel of the graphic is a square of one colour.
    const int scale = shown.width() / 10;
    ASSERT_GE(scale, 1);
    ASSERT_EQ(shown.size(), QSize(10 * scale, 3 * scale));
    const auto dark = [&](int x, int y) {
        bool all = true, none = true;
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
                const bool black = qGray(shown.pixel(x * scale + dx, y * scale + dy)) < 128;
                all = all && black;
                none = none && !black;
            }
        EXPECT_TRUE(all || none) << "pixel " << x << "," << y << " is blurred";
        return all;
    };
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(dark(x, 0), x == 0) << x;
        EXPECT_EQ(dark(x, 1), x == 9) << x;
        EXPECT_TRUE(dark(x, 2)) << x;
    }

    // Kept: the second Space does not go to the line.
    start = sim->Log().size();
    Space("X");
    ASSERT_TRUE(Shows("42."));
    test::Idle(w);
    EXPECT_EQ(Fetches(*sim, start), 0);

    // A refresh lists the directory afresh and drops what was kept (the pane hidden, so that
    // it does not fetch the selected entry again by itself).
    Control<QAction>(w, "mnuPreview")->trigger();
    test::Idle(w);
    EXPECT_FALSE(pane->isVisible());
    Control<QAction>(w, "Refresh1")->trigger();
    test::Idle(w);
    EXPECT_FALSE(w->ValueKept(w->ShownPath(), "X"));
    start = sim->Log().size();
    Space("X");
    ASSERT_TRUE(Shows("42."));
    test::Idle(w);
    EXPECT_EQ(Fetches(*sim, start), 1);
    // Nothing of the fetches is left on the PC.
    EXPECT_EQ(TemporaryFiles(), before);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Preview, ShownPaneFetchesSmallEntriesByItselfAndALargeOneOnFetch) {
    test::ErrorRecorder errors;
    Control<QAction>(w, "mnuPreview")->trigger();
    test::Idle(w);
    ASSERT_TRUE(pane->isVisible());

    // Whether the status dialog was seen during an exchange: not for a small fetch, which the
    // user does not wait for, but for a large one, which can be cancelled there.
    auto* statusDialog = Control<QWidget>(w, "FCmStatus");
    ShowSeen dialog;
    statusDialog->installEventFilter(&dialog);
    bool& dialogSeen = dialog.seen;

    std::size_t start = sim->Log().size();
    SelectOnly(list, {"Y"});
    ASSERT_TRUE(Shows("42."));
    test::Idle(w);
    EXPECT_EQ(Fetches(*sim, start), 1);
    EXPECT_FALSE(dialogSeen);

    // The large one waits for the button.
    start = sim->Log().size();
    SelectOnly(list, {"BIG"});
    test::Idle(w);
    EXPECT_TRUE(pane->FetchButton->isVisible());
    EXPECT_TRUE(pane->Caption->text().contains("string")) << pane->Caption->text().toStdString();
    EXPECT_EQ(Fetches(*sim, start), 0);
    pane->FetchButton->click();
    ASSERT_TRUE(test::WaitFor([&] { return pane->Text->toPlainText().startsWith("\"AAAA"); },
                              test::RunEvents));
    test::Idle(w);
    EXPECT_EQ(Fetches(*sim, start), 1);
    EXPECT_TRUE(dialogSeen);

    // A directory shows its entries once it was listed, without a word to the calculator.
    start = sim->Log().size();
    SelectOnly(list, {"SUB"});
    test::Idle(w);
    EXPECT_EQ(Fetches(*sim, start), 0);
    w->OpenEntry(Row(list, "SUB"));
    test::Idle(w);
    w->GoUp();
    test::Idle(w);
    SelectOnly(list, {"SUB"});
    ASSERT_TRUE(test::WaitFor(
        [&] { return pane->Text->toPlainText() == "X  real number  11 bytes"; }, test::RunEvents))
        << pane->Text->toPlainText().toStdString();

    // The pane stays shown in the next window.
    EXPECT_TRUE(w->PreviewShown());
    auto again = test::NewWindow();
    EXPECT_TRUE(again->PreviewShown());
    Control<QAction>(again, "mnuPreview")->trigger();
    test::Idle(again);
    EXPECT_FALSE(test::NewWindow()->PreviewShown());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Preview, ASelectionMadeDuringAFetchSupersedesTheOneThatWaits) {
    test::ErrorRecorder errors;
    Control<QAction>(w, "mnuPreview")->trigger();
    test::Idle(w);
    const std::size_t start = sim->Log().size();
    // While X comes in, the user selects Y, then G: Y's fetch never starts.
    bool moved = false;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!moved && w->InExchange()) {
            moved = true;
            SelectOnly(list, {"Y"});
            SelectOnly(list, {"G"});
        }
    });
    look.start();
    SelectOnly(list, {"X"});
    ASSERT_TRUE(test::WaitFor([&] { return moved; }, test::RunEvents));
    ASSERT_TRUE(test::WaitFor([&] { return !pane->ShownPicture().isNull(); }, test::RunEvents));
    test::Idle(w);
    const auto log = sim->Log();
    std::vector<std::string> fetched;
    for (std::size_t i = start; i + 1 < log.size(); ++i)
        if (log[i].rfind("cmd G", 0) == 0)
            fetched.push_back(log[i + 1]);
    EXPECT_EQ(fetched, (std::vector<std::string>{"packet-in X", "packet-in G"}));
    EXPECT_TRUE(w->ValueKept(w->ShownPath(), "X"));
    EXPECT_FALSE(w->ValueKept(w->ShownPath(), "Y"));
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Preview, CopyAsTextAndCopyPicturePutTheValueOnTheClipboard) {
    test::ErrorRecorder errors;
    QAction* asText = Control<QAction>(w, "CopyAsText1");
    QAction* picture = Control<QAction>(w, "CopyPicture1");
    const struct {
        const char* caption;
        bool text, picture;
    } enabled[] = {{"X", true, false}, {"G", true, true}, {"SUB", false, false}};
    for (const auto& c : enabled) {
        SelectOnly(list, {c.caption});
        w->PopupMenu1Popup(); // what opening the Edit menu or the list's menu does
        EXPECT_EQ(asText->isEnabled(), c.text) << c.caption;
        EXPECT_EQ(picture->isEnabled(), c.picture) << c.caption;
        EXPECT_EQ(Control<QAction>(w, "CopyAsText2")->isEnabled(), c.text) << c.caption;
    }

    SelectOnly(list, {"X"});
    w->PopupMenu1Popup();
    asText->trigger();
    test::Idle(w);
    EXPECT_EQ(QApplication::clipboard()->text(), "42.");

    SelectOnly(list, {"G"});
    w->PopupMenu1Popup();
    picture->trigger();
    test::Idle(w);
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(10, 3));
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(copied.pixelColor(x, 0), x == 0 ? Qt::black : Qt::white) << x;
        EXPECT_EQ(copied.pixelColor(x, 1), x == 9 ? Qt::black : Qt::white) << x;
        EXPECT_EQ(copied.pixelColor(x, 2), QColor(Qt::black)) << x;
    }
    // A graphic's text is its size.
    const std::size_t start = sim->Log().size();
    asText->trigger();
    test::Idle(w);
    EXPECT_EQ(QApplication::clipboard()->text(), "Graphic 10 × 3");
    EXPECT_EQ(Fetches(*sim, start), 0);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Preview, KeysTypedDuringAFetchActInOrder) {
    test::ErrorRecorder errors;
    const std::size_t start = sim->Log().size();
    // While X comes in, the user presses Space on G, then selects Y and copies it.
    bool typed = false;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!typed && w->InExchange()) {
            typed = true;
            Space("G");
            SelectOnly(list, {"Y"});
            QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        }
    });
    look.start();
    Space("X");
    ASSERT_TRUE(test::WaitFor([&] { return typed; }, test::RunEvents));
    test::Idle(w);
    const auto log = sim->Log();
    std::vector<std::string> fetched;
    for (std::size_t i = start; i + 1 < log.size(); ++i)
        if (log[i].rfind("cmd G", 0) == 0)
            fetched.push_back(log[i + 1]);
    // X, then G's Space before the copy of Y (the pane, shown by then, may fetch Y for itself
    // in between), the copy last.
    ASSERT_GE(fetched.size(), 3u);
    EXPECT_EQ(fetched.front(), "packet-in X");
    const auto g = std::find(fetched.begin(), fetched.end(), "packet-in G");
    ASSERT_NE(g, fetched.end());
    EXPECT_EQ(fetched.back(), "packet-in Y");
    EXPECT_LT(g - fetched.begin(), static_cast<long>(fetched.size()) - 1);
    EXPECT_TRUE(w->ValueKept(w->ShownPath(), "G"));
    // The pane shows what is selected now.
    EXPECT_EQ(pane->Text->toPlainText(), "42.");
    EXPECT_TRUE(pane->Caption->text().startsWith("Y:")) << pane->Caption->text().toStdString();
    const QStringList copied = LocalFilesOf(QApplication::clipboard()->mimeData());
    ASSERT_EQ(copied.size(), 1);
    EXPECT_TRUE(copied[0].endsWith("/Y.qv"));
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Preview, AFailedFetchSaysWhyInThePane) {
    test::ErrorRecorder errors;
    // The calculator goes away: the fetch fails on the line.
    sim->Stop();
    Space("X");
    ASSERT_TRUE(test::WaitFor(
        [&] { return pane->Message->isVisible() && pane->Message->text() != "Fetching…"; },
        test::RunEvents));
    test::Idle(w);
    EXPECT_TRUE(pane->Caption->text().startsWith("X: real number"))
        << pane->Caption->text().toStdString();
    EXPECT_TRUE(pane->Message->text().startsWith("Connection error"))
        << pane->Message->text().toStdString();
    EXPECT_FALSE(w->ValueKept(w->ShownPath(), "X"));
    // The pane says it; no box interrupts the user.
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

// The pane's pure parts: the scale of a picture in its place.
TEST(PreviewScale, WholeFactorsWhenTheyFitElseShrunkWithNearestPixels) {
    const struct {
        QSize picture, room;
        int scale;
    } cases[] = {
        {{131, 64}, {400, 200}, 3}, {{131, 64}, {131, 64}, 1}, {{131, 64}, {262, 500}, 2},
        {{131, 64}, {130, 500}, 0}, {{10, 3}, {25, 100}, 2},   {{0, 0}, {10, 10}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitScale(c.picture, c.room), c.scale)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.room.width() << "x"
            << c.room.height();
    QImage stripes(4, 2, QImage::Format_RGB32);
    stripes.fill(Qt::white);
    stripes.setPixel(0, 0, qRgb(0, 0, 0));
    stripes.setPixel(2, 0, qRgb(0, 0, 0));
    const QImage shrunk = ScaledToFit(stripes, {2, 1});
    ASSERT_EQ(shrunk.size(), QSize(2, 1));
    // Nearest pixels: only black and white, no grey.
    for (int x = 0; x < 2; ++x) {
        const int gray = qGray(shrunk.pixel(x, 0));
        EXPECT_TRUE(gray == 0 || gray == 255) << gray;
    }
}

} // namespace
