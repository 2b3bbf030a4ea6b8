// The Qt front end: time to the first window, memory after connecting to the simulator's demo
// calculator, and the time to fill the file list with 1250 entries.
#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "tests/link/Qvsim.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>

using namespace kestrix;
using namespace kestrix::gui;

namespace {

double gApplicationMs = -1;

void EnsureApplication() {
    if (QApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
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
        w.ComboBox1->setCurrentText(QString::fromStdString(sim.Port()));
        w.ConnectSelectedPort();
        if (!w.Connected)
            state.SkipWithError("the simulator did not answer");
        state.counters["peak_rss_mb"] = PeakRssMb();
        w.Server->Quit();
    }
}
BENCHMARK(BM_ConnectDemo)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
