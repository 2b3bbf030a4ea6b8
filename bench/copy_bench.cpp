// One copy in the window, as the user makes it: the window connected to qvsim, then one get of
// the variable X (selected, Edit > Copy) and one put of a 2 013-byte string (a file dropped on
// the list), each from the command's start to its end. For each: the threads the process
// created meanwhile (every pthread_create, which std::thread and QThread both go through), the
// voluntary and involuntary context switches of the whole process (getrusage), and the wall
// time. A plain program that prints a table, one row per round and the median:
//
//     build/bench/copy_bench [--rounds N] [--baud N]
//
// --rounds: how many get-and-put rounds in the one connected window (default 5; the first also
// pays for what the window sets up on its first copy); --baud: pace qvsim's line at N baud
// (default: unpaced, as the window tests run). qvsim is a child process: its threads and
// switches are not counted.
//
// How the window is driven lives in the small functions Connect, GetOne, PutOne and Settle
// below; when the window's entry points change, only they change.
#include "app/ErrorDisplay.h"
#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "tests/link/Qvsim.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::atomic<long> gThreadsCreated{0};

} // namespace

// Every thread of the process starts here: the executable's definition comes before the C
// library's, which it then calls.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (!real)
        std::abort();
    ++gThreadsCreated;
    return real(thread, attr, start, arg);
}

using namespace kestrix;
using namespace kestrix::gui;

namespace {

struct Cost {
    long threads = 0;
    long voluntary = 0;
    long involuntary = 0;
    double ms = 0;
    bool ended = false;
};

// The errors the window reports while the program runs; no box is shown.
QStringList gErrors;

// Runs the event loop until done() holds (looked at each time the loop is about to sleep, so
// the looking adds no wake-ups) or timeoutMs has passed; true when done() held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
    if (done())
        return true;
    QEventLoop loop;
    bool held = false;
    const auto look = QObject::connect(QAbstractEventDispatcher::instance(),
                                       &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
                                           if (!held && done()) {
                                               held = true;
                                               loop.quit();
                                           }
                                       });
    QTimer::singleShot(timeoutMs, &loop, [&] { loop.quit(); });
    loop.exec();
    QObject::disconnect(look);
    return held || done();
}

// The cost of start() and of what runs until done() holds.
Cost Measure(const std::function<void()>& start, const std::function<bool()>& done) {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const long threads = gThreadsCreated.load();
    QElapsedTimer clock;
    clock.start();
    start();
    Cost cost;
    cost.ended = WaitUntil(done);
    cost.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    cost.threads = gThreadsCreated.load() - threads;
    cost.voluntary = after.ru_nvcsw - before.ru_nvcsw;
    cost.involuntary = after.ru_nivcsw - before.ru_nivcsw;
    return cost;
}

template <class T> T* Find(const TFQVDir& w, const char* name) {
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "copy_bench: the window has no %s named %s\n",
                     T::staticMetaObject.className(), name);
        std::exit(2);
    }
    return found;
}

// --- How the window is driven (adapt these when its entry points change) ---

// The port chosen in the selector and the connect button pressed; true once connected.
bool Connect(TFQVDir& w, const std::string& port) {
    Find<QComboBox>(w, "ComboBox1")->setCurrentText(QString::fromStdString(port));
    Find<QAction>(w, "ToolButton4")->trigger();
    return WaitUntil([&] { return w.IsConnected() || !gErrors.isEmpty(); }) && w.IsConnected();
}

// The local files the clipboard offers.
QStringList ClipboardFiles() {
    QStringList files;
    if (const QMimeData* data = QApplication::clipboard()->mimeData())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

// X selected alone in the list, then Edit > Copy: it ends when the clipboard offers its file.
Cost GetOne(TFQVDir& w) {
    auto* list = Find<TFileList>(w, "ListView1");
    for (int row = 0; row < list->Count(); ++row)
        list->SetSelected(row, list->Caption(row) == "X");
    QApplication::clipboard()->clear();
    return Measure([&] { Find<QAction>(w, "Copy1")->trigger(); },
                   [&] {
                       const QStringList files = ClipboardFiles();
                       return !gErrors.isEmpty() ||
                              (files.size() == 1 && files.front().endsWith("/X"));
                   });
}

// path dropped on the list: it ends when the status bar says it was sent.
Cost PutOne(TFQVDir& w, const QString& path) {
    auto* list = Find<TFileList>(w, "ListView1");
    auto* status = Find<QLabel>(w, "StatusPanel0");
    status->clear();
    return Measure([&] { emit list->filesDropped({path}); },
                   [&] { return !gErrors.isEmpty() || status->text().startsWith("Sent "); });
}

// Outside the measured time: the commands the window still runs (the listing after a connect)
// and the refresh a put asks for a moment later are over, so that they do not fall into the
// next copy.
void Settle(TFQVDir& w) {
    auto* refresh = Find<QTimer>(w, "Timer1");
    WaitUntil([&] { return !refresh->isActive() && !w.Busy(); }, 10000);
    QElapsedTimer quiet;
    quiet.start();
    WaitUntil([&] { return quiet.elapsed() > 300; }, 400);
}

// ---

// A string object of count characters in the older family's header (13 + count bytes).
std::string StringObject(int count) {
    std::string bytes = "QVQVT1-R";
    const int length = 5 + 2 * count; // in nibbles, the length field's own five included
    bytes += '\x2C';
    bytes += '\x2A';
    bytes += static_cast<char>((length & 0xF) << 4);
    bytes += static_cast<char>(((length >> 4) & 0xF) | (((length >> 8) & 0xF) << 4));
    bytes += static_cast<char>(((length >> 12) & 0xF) | (((length >> 16) & 0xF) << 4));
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>('A' + i % 26);
    return bytes;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintRow(const char* what, const std::string& round, const Cost& c) {
    std::printf("%-4s %-7s %8ld %10ld %12ld %10.1f\n", what, round.c_str(), c.threads, c.voluntary,
                c.involuntary, c.ms);
}

void PrintMedian(const char* what, const std::vector<Cost>& costs) {
    std::vector<double> t, v, i, ms;
    for (const Cost& c : costs) {
        t.push_back(static_cast<double>(c.threads));
        v.push_back(static_cast<double>(c.voluntary));
        i.push_back(static_cast<double>(c.involuntary));
        ms.push_back(c.ms);
    }
    std::printf("%-4s %-7s %8.1f %10.1f %12.1f %10.1f\n", what, "median", Median(t), Median(v),
                Median(i), Median(ms));
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::vector<std::string> simArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--baud" && i + 1 < argc) {
            simArgs = {"--baud", argv[++i]};
        } else {
            std::fprintf(stderr, "usage: copy_bench [--rounds N] [--baud N]\n");
            return 2;
        }
    }

    // The window's settings and files in a folder of the program's own.
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kestrix-copy-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(tmpl);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
    int qtArgc = 1;
    char name[] = "copy_bench";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    SetErrorSink([](const QString& text, const QString&) { gErrors << text; });

    int status = 0;
    {
        test::Qvsim sim(simArgs);
        ::setenv("KESTRIX_EXTRA_PORTS", sim.Port().c_str(), 1);
        TFQVDir w;
        w.EndProgramOnClose = false;
        w.resize(640, 420);
        w.show();
        if (!Connect(w, sim.Port())) {
            std::fprintf(stderr, "copy_bench: the window did not connect: %s\n",
                         qPrintable(gErrors.join(" | ")));
            return 1;
        }
        Settle(w);

        std::printf("%-4s %-7s %8s %10s %12s %10s\n", "copy", "round", "threads", "voluntary",
                    "involuntary", "wall_ms");
        std::vector<Cost> gets, puts;
        for (int round = 1; round <= rounds && status == 0; ++round) {
            const Cost get = GetOne(w);
            Settle(w);
            const fs::path file = folder / ("PUT" + std::to_string(round) + ".qv");
            std::ofstream(file, std::ios::binary) << StringObject(2000);
            const Cost put = PutOne(w, QString::fromStdString(file.string()));
            Settle(w);
            if (!get.ended || !put.ended || !gErrors.isEmpty()) {
                std::fprintf(stderr,
                             "copy_bench: round %d did not end cleanly (get %s, put %s): %s\n",
                             round, get.ended ? "ended" : "no end", put.ended ? "ended" : "no end",
                             qPrintable(gErrors.join(" | ")));
                status = 1;
                break;
            }
            PrintRow("get", std::to_string(round), get);
            PrintRow("put", std::to_string(round), put);
            gets.push_back(get);
            puts.push_back(put);
        }
        if (!gets.empty()) {
            PrintMedian("get", gets);
            PrintMedian("put", puts);
        }
        if (sim.LogLines("stored ").size() != puts.size()) {
            std::fprintf(stderr, "copy_bench: qvsim stored %zu of the %zu puts\n",
                         sim.LogLines("stored ").size(), puts.size());
            status = 1;
        }
        if (w.IsConnected())
            Find<QAction>(w, "ToolButton4")->trigger();
        WaitUntil([&] { return !w.IsConnected(); }, 10000);
    }
    fs::remove_all(folder);
    return status;
}
