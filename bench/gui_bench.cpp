// The Qt front end: time to the first window, memory after connecting to the simulator's demo
// calculator, the time to fill the file list with 1250 entries, how long the window's event
// loop stalls while it talks to a calculator on a 9600-baud line (listing 400 entries, connect),
// and the time from Space to the shown value of a 1 KB variable on that line.
#include "app/FileList.h"
#include "app/Preview.h"
#include "app/TFQVDir.h"
#include "app/TextEditor.h"
#include "tests/link/Qvsim.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace kestrix;
using namespace kestrix::gui;

namespace {

double gApplicationMs = -1;

// Runs a command of the window to its end, the events running meanwhile; raises its failure.
void Finish(Task<void> command) {
    bool over = false;
    std::exception_ptr failure;
    QEventLoop loop;
    Spawn(std::move(command), [&](std::exception_ptr error) {
        failure = error;
        over = true;
        loop.quit();
    });
    if (!over)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}

// Leaves the calculator's server, as the disconnect button does.
void Disconnect(TFQVDir& w) {
    if (w.IsConnected())
        Finish(w.ToolButton4Click());
}

// Until the window runs no command and has none waiting.
void WaitIdle(const TFQVDir& w) {
    while (w.Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

void EnsureApplication() {
    if (QApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
    // Settings of its own: the windows neither read nor change the user's.
    static char config[] = "/tmp/kestrix-gui-bench-config-XXXXXX";
    if (::mkdtemp(config))
        ::setenv("XDG_CONFIG_HOME", config, 1);
    static int argc = 1;
    static char name[] = "gui_bench";
    static char* argv[] = {name, nullptr};
    QElapsedTimer t;
    t.start();
    new QApplication(argc, argv);
    gApplicationMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double PeakRssMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// From nothing to a shown, painted main window (the application object counts too, once).
void BM_FirstWindow(benchmark::State& state) {
    EnsureApplication();
    for (auto _ : state) {
        auto w = std::make_unique<TFQVDir>();
        w->EndProgramOnClose = false;
        w->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->grab());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["application_ms"] = gApplicationMs;
}
BENCHMARK(BM_FirstWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The list of a directory with 1250 entries, laid out and painted.
void BM_Fill1250(benchmark::State& state) {
    EnsureApplication();
    TFileList list;
    list.resize(400, 300);
    list.show();
    std::vector<TFileList::Entry> entries;
    for (int i = 0; i < 1250; ++i)
        entries.push_back(
            {"VAR" + std::to_string(i), i % 4 == 0 ? 0 : (i % 4 == 3 ? 3 : 1), i * 7 + 5});
    for (auto _ : state) {
        list.Clear();
        list.AddEntries(entries);
        QApplication::processEvents();
        benchmark::DoNotOptimize(list.grab());
    }
    state.counters["entries"] = list.Count();
}
BENCHMARK(BM_Fill1250)->Unit(benchmark::kMillisecond);

// Connect to the simulator's demo calculator and show its root; peak memory afterwards.
void BM_ConnectDemo(benchmark::State& state) {
    EnsureApplication();
    for (auto _ : state) {
        test::Qvsim sim;
        ::setenv("KESTRIX_EXTRA_PORTS", sim.Port().c_str(), 1);
        TFQVDir w;
        w.EndProgramOnClose = false;
        w.show();
        w.findChild<QComboBox*>("ComboBox1")->setCurrentText(QString::fromStdString(sim.Port()));
        Finish(w.ConnectSelectedPort());
        if (!w.IsConnected())
            state.SkipWithError("the simulator did not answer");
        state.counters["peak_rss_mb"] = PeakRssMb();
        Disconnect(w);
    }
}
BENCHMARK(BM_ConnectDemo)->Unit(benchmark::kMillisecond)->Iterations(1);

// The demo calculator's memory plus a directory MANY of 400 small variables.
std::filesystem::path ManyTree() {
    namespace fs = std::filesystem;
    static fs::path tree;
    if (!tree.empty())
        return tree;
    char tmpl[] = "/tmp/kestrix-gui-bench-XXXXXX";
    tree = fs::path(::mkdtemp(tmpl)) / "tree";
    test::Qvsim dumper({"--dump-tree", tree.string()});
    dumper.Stop();
    fs::create_directories(tree / "MANY");
    for (int i = 0; i < 400; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "V%03d.qv", i);
        fs::copy_file(tree / "X.qv", tree / "MANY" / name);
    }
    return tree;
}

// Runs work from the event loop and returns the worst lateness of a 10 ms timer, in ms, until
// work has returned: the longest the window went without handling its events.
double WorstLateness(const std::function<void()>& work) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last - 10);
        last = now;
    });
    QEventLoop loop;
    bool done = false;
    QTimer::singleShot(0, [&] {
        work();
        done = true;
        loop.quit();
    });
    clock.start();
    tick.start();
    if (!done)
        loop.exec();
    worst = std::max(worst, clock.elapsed() - last - 10);
    return static_cast<double>(worst);
}

// The longest stall of the event loop while the window lists a 400-entry directory, and while
// it connects, both on a 9600-baud line.
void BM_StallAt9600(benchmark::State& state) {
    EnsureApplication();
    for (auto _ : state) {
        test::Qvsim sim({"--tree", ManyTree().string(), "--baud", "9600"});
        ::setenv("KESTRIX_EXTRA_PORTS", sim.Port().c_str(), 1);
        TFQVDir w;
        w.EndProgramOnClose = false;
        w.show();
        w.findChild<QComboBox*>("ComboBox1")->setCurrentText(QString::fromStdString(sim.Port()));
        QElapsedTimer connectTime;
        connectTime.start();
        state.counters["connect_stall_ms"] = WorstLateness([&] { Finish(w.ToolButton4Click()); });
        state.counters["connect_ms"] = static_cast<double>(connectTime.elapsed());
        QTreeWidgetItem* many = nullptr;
        for (int i = 0; w.IsConnected() && i < w.RootNode()->childCount(); ++i)
            if (w.RootNode()->child(i)->text(0) == "MANY")
                many = w.RootNode()->child(i);
        if (!many) {
            state.SkipWithError("no directory MANY after connecting");
            break;
        }
        QElapsedTimer listTime;
        listTime.start();
        state.counters["list400_stall_ms"] = WorstLateness([&] {
            w.findChild<QTreeWidget*>("TreeView1")->setCurrentItem(many);
            WaitIdle(w);
        });
        state.counters["list400_ms"] = static_cast<double>(listTime.elapsed());
        state.counters["entries"] = w.findChild<TFileList*>("ListView1")->Count();
        Disconnect(w);
    }
}
BENCHMARK(BM_StallAt9600)->Unit(benchmark::kMillisecond)->Iterations(1);

// The demo calculator's memory plus S1K, a string whose object is 1024 bytes (prologue and
// length 5 bytes, 1019 characters).
std::filesystem::path PreviewTree(std::uintmax_t& fileBytes) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kestrix-gui-bench-XXXXXX";
    const fs::path tree = fs::path(::mkdtemp(tmpl)) / "tree";
    test::Qvsim dumper({"--dump-tree", tree.string()});
    dumper.Stop();
    constexpr std::uint32_t characters = 1019;
    constexpr std::uint32_t length = 5 + 2 * characters;
    std::string object = "QVQVT1-R";
    // Prologue 02A2C and the length, 5 nibbles each, least significant first.
    const std::uint64_t fields = 0x02A2Cull | (std::uint64_t{length} << 20);
    for (int i = 0; i < 5; ++i)
        object += static_cast<char>((fields >> (8 * i)) & 0xFF);
    object += std::string(characters, 'A');
    std::ofstream(tree / "S1K.qv", std::ios::binary) << object;
    fileBytes = fs::file_size(tree / "S1K.qv");
    return tree;
}

// From Space on a 1 KB variable to its value in the preview pane, at 9600 baud, against the time
// the object file's bytes take on that line (10 bits a byte) and the time Copy takes to fetch it.
void BM_PreviewAt9600(benchmark::State& state) {
    EnsureApplication();
    std::uintmax_t fileBytes = 0;
    test::Qvsim sim({"--tree", PreviewTree(fileBytes).string(), "--baud", "9600"});
    ::setenv("KESTRIX_EXTRA_PORTS", sim.Port().c_str(), 1);
    TFQVDir w;
    w.EndProgramOnClose = false;
    w.show();
    w.findChild<QComboBox*>("ComboBox1")->setCurrentText(QString::fromStdString(sim.Port()));
    Finish(w.ToolButton4Click());
    auto* list = w.findChild<TFileList*>("ListView1");
    auto* pane = w.findChild<TPreviewPane*>("Preview1");
    int row = -1;
    for (int i = 0; i < list->Count(); ++i)
        if (list->Caption(i) == "S1K")
            row = i;
    if (!w.IsConnected() || row < 0) {
        state.SkipWithError("no S1K after connecting");
        return;
    }
    list->SetSelected(row, true);
    for (auto _ : state) {
        // A fresh listing drops the kept value; the pane is hidden meanwhile, so that it does
        // not fetch the selected entry by itself.
        w.SetPreviewShown(false);
        WaitIdle(w);
        Finish(w.RefreshView());
        pane->Text->clear();
        QElapsedTimer shown;
        shown.start();
        w.PreviewKeyPressed();
        while (!pane->Text->toPlainText().startsWith("\"A"))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(static_cast<double>(shown.nsecsElapsed()) / 1e9);
        WaitIdle(w);
    }
    // The same variable copied to the clipboard as a file (Copy): the same exchanges, so what the
    // preview costs beyond them.
    QElapsedTimer copy;
    copy.start();
    Finish(w.Copy1Click());
    state.counters["copy_ms"] = static_cast<double>(copy.elapsed());
    state.counters["object_file_bytes"] = static_cast<double>(fileBytes);
    state.counters["line_ms"] = static_cast<double>(fileBytes) * 10.0 / 9600.0 * 1000.0;
    Disconnect(w);
}
BENCHMARK(BM_PreviewAt9600)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// An edit round trip at 9600 baud: Edit as Text on a program of about 1 KB (its text made by the
// calculator and fetched), then Save to Calculator (the text sent and compiled), against the
// time the program's object file and its text take on that line (10 bits a byte).
void BM_EditRoundTripAt9600(benchmark::State& state) {
    EnsureApplication();
    test::Qvsim sim({"--baud", "9600"});
    ::setenv("KESTRIX_EXTRA_PORTS", sim.Port().c_str(), 1);
    TFQVDir w;
    w.EndProgramOnClose = false;
    w.show();
    w.findChild<QComboBox*>("ComboBox1")->setCurrentText(QString::fromStdString(sim.Port()));
    Finish(w.ToolButton4Click());
    w.NameDialog = [](QWidget*, const QString&, const QString&) { return QString("P1K"); };
    // The program: 78 times "1. +" (a real and a command, 13 bytes), made by the calculator
    // from its text.
    QString text = "\u00AB";
    for (int i = 0; i < 78; ++i)
        text += QString(" %1. +").arg(i % 10);
    text += " \u00BB";
    // Waits for done, the events running meanwhile (a wait for more events could wait for ever
    // when none come).
    auto wait = [&](auto done) {
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    };
    // A closed editor goes with the deferred deletes, which no event loop runs here.
    auto close = [](TTextEditor* editor) {
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    w.NewProgram1Click();
    TTextEditor* made = w.findChild<TTextEditor*>("TextEditor");
    made->Text->insertPlainText(text);
    made->SaveToCalculator->trigger();
    wait([&] { return !made->Saving(); });
    WaitIdle(w);
    made->Text->document()->setModified(false);
    close(made);
    Finish(w.RefreshView());
    auto* list = w.findChild<TFileList*>("ListView1");
    int row = -1;
    for (int i = 0; i < list->Count(); ++i)
        if (list->Caption(i) == "P1K")
            row = i;
    if (!w.IsConnected() || row < 0) {
        state.SkipWithError("no P1K after saving it");
        return;
    }
    const double objectBytes = list->ItemAt(row).size;
    list->SetSelected(row, true);
    double textBytes = 0;
    for (auto _ : state) {
        WaitIdle(w);
        QElapsedTimer round;
        round.start();
        Finish(w.EditAsText1Click());
        TTextEditor* editor = w.EditorOf(w.ShownPath(), "P1K");
        if (!editor) {
            state.SkipWithError("no editor");
            return;
        }
        textBytes = static_cast<double>(editor->Text->toPlainText().toUtf8().size());
        editor->Text->insertPlainText(" ");
        editor->SaveToCalculator->trigger();
        wait([&] { return !editor->Saving(); });
        state.SetIterationTime(static_cast<double>(round.nsecsElapsed()) / 1e9);
        if (!editor->Message->text().startsWith("Saved")) {
            const std::string why = editor->Message->text().toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
        close(editor);
        WaitIdle(w);
    }
    state.counters["object_bytes"] = objectBytes;
    state.counters["text_bytes"] = textBytes;
    state.counters["object_line_ms"] = objectBytes * 10.0 / 9600.0 * 1000.0;
    // Out as a string and back in as one: the text crosses the line twice.
    state.counters["text_twice_line_ms"] = 2 * textBytes * 10.0 / 9600.0 * 1000.0;
    Disconnect(w);
}
BENCHMARK(BM_EditRoundTripAt9600)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
