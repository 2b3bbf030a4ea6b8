// Takes pictures of the main window with the preview of one variable of each kind (a real, a
// string, a list, a program, a graphic, a directory, a damaged object), offscreen, for a person
// to look at. Not a test.
//
//   gui_preview_shots FOLDER        writes FOLDER/win-KIND.png
#include "Qvsim.h"
#include "ShotRun.h"

#include "app/FileList.h"
#include "app/Preview.h"
#include "app/TFQVDir.h"
#include "support/CalcCharset.h"
#include "tests/objfile/NibbleWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace kestrix;
using namespace kestrix::gui;
namespace fs = std::filesystem;

namespace {

// Here only to give shots::Settle a default wait of 200 ms; main also passes a shorter one.
void Settle(int ms = 200) {
    shots::Settle(ms);
}

using shots::Finish;

// The stream is a temporary, so the file is flushed and closed before Write returns. Zero bytes in
// the string are written like any others.
void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A 131 x 64 graphic: a frame, a diagonal and a filled square.
std::string Graphic() {
    // Rows are padded to whole bytes: (131 + 7) / 8 = 17 bytes, so 34 nibbles or 136 bits, the
    // last 5 of them unused.
    constexpr int width = 131, height = 64, rowNibbles = 2 * ((width + 7) / 8);
    kestrix::testing::NibbleWriter w;
    // The size field counts itself, the two dimensions and the pixels, but not the prolog before
    // it: 15 + 64 * 34 = 2191 nibbles. Height goes before width.
    w.Field5(0x02B1E).Field5(5 + 5 + 5 + height * rowNibbles).Field5(height).Field5(width);
    for (int y = 0; y < height; ++y)
        for (int j = 0; j < rowNibbles; ++j) {
            unsigned nibble = 0;
            for (int k = 0; k < 4; ++k) {
                const int x = 4 * j + k;
                const bool dark =
                    x < width && (x == 0 || y == 0 || x == width - 1 || y == height - 1 ||
                                  x == 2 * y || (x > 90 && x < 120 && y > 15 && y < 45));
                // The leftmost pixel of each four is the lowest bit: x = 5 is bit 1 of nibble 1.
                // The test x < width keeps the padding bits, x = 131 to 135, clear.
                nibble |= dark ? 1u << k : 0u;
            }
            w.Nibble(nibble);
        }
    return w.Bytes();
}

// A string of the calculator's characters.
std::string Characters() {
    const std::string text = TextToCalc("« 2 π × √X → ≤ ≥ ≠ ∡ Σ ▶ ∫ »");
    kestrix::testing::NibbleWriter w;
    // The length is taken after conversion, at two nibbles per calculator byte plus five for the
    // field itself; three bytes would give 11.
    w.Field5(0x02A2C).Field5(static_cast<std::uint32_t>(5 + 2 * text.size()));
    for (unsigned char c : text)
        w.Field2(c);
    return w.Bytes();
}

// A list whose end marker is missing: the decoder reads its elements, then finds no end.
std::string Damaged() {
    kestrix::testing::NibbleWriter w;
    w.Field5(0x02A74);
    // 1. : exponent 000, mantissa 100000000000, sign 0.
    w.Field5(0x02933).Nibble(0).Nibble(0).Nibble(0);
    for (int i = 0; i < 11; ++i)
        w.Nibble(0);
    // The mantissa goes lowest digit first, so its leading 1 comes after the eleven zeros, and the
    // sign last.
    w.Nibble(1).Nibble(0);
    // The string announces 40 characters, 5 + 80 = 85 nibbles, but only one follows, so the data
    // stop inside this element.
    w.Field5(0x02A2C).Field5(5 + 2 * 40).Field2('A');
    return w.Bytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gui_preview_shots FOLDER\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
    // An array, not a pointer to a literal, because mkdtemp writes the folder's final name over
    // the X's.
    char config[] = "/tmp/kestrix-shots-XXXXXX";
    const fs::path scratch = ::mkdtemp(config);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    // Qt picks its platform plugin while this object is built, so QT_QPA_PLATFORM has to be set
    // before it.
    QApplication app(argc, argv);
    // The folder must already exist, since saving a picture does not create it.
    const QString folder = QString::fromLocal8Bit(argv[1]);

    const fs::path tree = scratch / "tree";
    {
        test::Qvsim dumper({"--dump-tree", tree.string()});
        dumper.Stop();
    }
    // copy_file throws if its target exists, so the top of the dumped tree must not already hold
    // these names.
    for (const char* name : {"TAU", "PRIMES", "SQ"})
        fs::copy_file(tree / "MATH" / (std::string(name) + ".qv"),
                      tree / (std::string(name) + ".qv"));
    Write(tree / "PICT.qv", Graphic());
    Write(tree / "CHARS.qv", Characters());
    Write(tree / "DMG.qv", Damaged());

    test::Qvsim sim({"--tree", tree.string()});
    ::setenv("KESTRIX_EXTRA_PORTS", sim.Port().c_str(), 1);
    TFQVDir w;
    w.EndProgramOnClose = false;
    w.resize(640, 480);
    w.show();
    w.findChild<QComboBox*>("ComboBox1")->setCurrentText(QString::fromStdString(sim.Port()));
    Finish(w.ToolButton4Click());
    if (!w.IsConnected()) {
        std::fprintf(stderr, "gui_preview_shots: the simulator did not answer\n");
        return 1;
    }
    auto* list = w.findChild<TFileList*>("ListView1");
    // entry is the caption looked up in the list, shot the end of the picture's name. NOTE, MATH
    // and BIG are not added above, so they must come from the dumped tree.
    const struct {
        const char* entry;
        const char* shot;
    } shots[] = {
        {"TAU", "real"},       {"NOTE", "string"}, {"CHARS", "characters"},
        {"PRIMES", "list"},    {"SQ", "program"},  {"PICT", "graphic"},
        {"MATH", "directory"}, {"DMG", "damaged"}, {"BIG", "large"},
    };
    int failures = 0;
    for (const auto& s : shots) {
        int row = -1;
        for (int i = 0; i < list->Count(); ++i)
            if (list->Caption(i) == s.entry)
                row = i;
        if (row < 0) {
            std::fprintf(stderr, "gui_preview_shots: no %s\n", s.entry);
            ++failures;
            continue;
        }
        // Also clears the row selected for the previous picture.
        for (int i = 0; i < list->Count(); ++i)
            list->SetSelected(i, i == row);
        if (std::string(s.entry) == "MATH") {
            // Listed once, so that its entries are known.
            w.OpenEntry(row);
            while (w.Busy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            // Going up waits until the folder's listing is done. Afterwards MATH is selected again
            // by caption, as the row found earlier belongs to the list before it was left.
            w.GoUp();
            while (w.Busy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            for (int i = 0; i < list->Count(); ++i)
                list->SetSelected(i, list->Caption(i) == s.entry);
        }
        if (std::string(s.entry) != "BIG")
            w.PreviewKeyPressed();
        else
            w.SetPreviewShown(true);
        // Runs events before Busy is first asked, so that work which was only queued can begin.
        Settle(100);
        while (w.Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        Settle();
        const QString path = folder + "/win-" + s.shot + ".png";
        w.grab().save(path);
        std::printf("%s\n", qPrintable(path));
    }
    // Properties of three entries, with their types.
    for (int i = 0; i < list->Count(); ++i)
        list->SetSelected(i, list->Caption(i) == "PICT" || list->Caption(i) == "PRIMES" ||
                                 list->Caption(i) == "MATH");
    auto* properties = w.findChild<QDialog*>("FProperty");
    // Set before Property1Click, which holds main while the dialog is open: the timer fires inside
    // the dialog's own event loop, takes the picture and ends the dialog so that the call returns.
    QTimer::singleShot(300, properties, [&] {
        const QString path = folder + "/win-properties.png";
        properties->grab().save(path);
        std::printf("%s\n", qPrintable(path));
        properties->done(1);
    });
    w.Property1Click();
    w.close();
    fs::remove_all(scratch);
    // An entry that was not found does not stop the other pictures, but it makes the exit status
    // 1.
    return failures == 0 ? 0 : 1;
}
