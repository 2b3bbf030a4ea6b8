// Block transfer throughput against the simulated calculator on a paced line.
//
// For each baud rate one qvsim runs with --baud (both directions paced at 10 bits per byte) and
// --control, and the calculator's own XSEND and XRECV are started through its control input, as
// a user would by hand. On the PC side, in turn:
//
//   ours  TYModemRX receiving (qvsim xsend)       lrzsz  rx     receiving (qvsim xsend)
//   ours  TYModemRX receiving, size known (as a get through the server knows it)
//   ours  TXModemServer::GetFile (qvsim in its server, after a connect)
//   ours  TYModemTX sending   (qvsim xrecv)       lrzsz  sx -k  sending, 1024-byte blocks
//   ours  TYModemTX sending, small blocks         lrzsz  sx     sending, 128-byte blocks
//
// all in 8-bit sum mode (the calculator's default start byte NAK). lrzsz runs behind socat,
// which opens the same pty slave and talks to the program through pipes (straight on a pty, rx
// flushes its own last ACK away when it exits). The calculator always sends 1024-byte blocks
// while a whole one remains, so there is no 128-byte receive case.
//
// Figures, as fractions of the line rate (baud / 10 bytes per second):
//   block phase  from the first block to the last one, taken from the simulator's event log
//                (block-in / block-out lines, timestamped as they are written): (blocks - 1) x
//                block length / time between the first and the last block line. The same clock
//                for every peer.
//   whole        from the control line to the simulator's "ok" answer: start byte, blocks, EOT;
//                for GetFile the call itself: command letter, name packet and its pause,
//                blocks, EOT, and the pause after the copy.
//
//   transfer_bench [--full] [--only 115200|9600] [--size115200 BYTES] [--size9600 BYTES]
//                  [--keep]
//
// Default (about 2 minutes): 256 KiB at 115200 baud (16 KiB for the 128-byte cases) and 2 KiB
// at 9600 baud, where every block takes a second and the figure is already steady; --full sends
// 256 KiB in every case (about 25 minutes). --size115200 sets the size of every 115200 case.
// Sizes are rounded up to whole 1024-byte blocks. --keep leaves the work folder behind, with the
// simulator's log and, per run, timeline.txt: its events with their times, to look at the gaps.
//
// Two more columns explain the block phase: "ceiling" is what the line allows at best, L data
// bytes per L + 4 bytes of block and one ACK back (8-bit sum); "extra/blk" is the time each
// block took beyond that, the turn-around of both ends together.
#include "Children.h"
#include "FakeHost.h"
#include "link/serial/Serial.h"
#include "link/server/MainThreadQueue.h"
#include "link/server/XModemServer.h"
#include "link/transfer/YModem.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kKiB = 1024;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWhole(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// An object file of exactly `size` bytes: the header, then one string object whose 5-nibble
// length covers the rest (so that the calculator keeps every byte when it stores it).
std::string StringObjectFile(std::size_t size) {
    const std::size_t nibbles = (size - 8) * 2; // prologue 5 + length 5 + characters
    const std::size_t length = nibbles - 5;     // the length counts itself and the body
    if (size < 24 || length > 0xFFFFF)
        throw std::invalid_argument("object size out of range");
    std::vector<unsigned char> n = {0xC, 0x2, 0xA, 0x2, 0x0}; // prologue 0x02A2C, low first
    for (int k = 0; k < 5; ++k)
        n.push_back(static_cast<unsigned char>((length >> (4 * k)) & 0xF));
    std::uint32_t x = 12345; // characters: a fixed pseudo-random pattern
    while (n.size() < nibbles) {
        x = x * 1103515245u + 12345u;
        n.push_back(static_cast<unsigned char>((x >> 16) & 0xF));
    }
    std::string file = "QVQVT1--";
    for (std::size_t k = 0; k < n.size(); k += 2)
        file.push_back(static_cast<char>(n[k] | (n[k + 1] << 4)));
    return file;
}

// Lines that a descriptor or a growing file delivers, each stamped when it was seen.
class StampedLines {
public:
    struct Line {
        Clock::time_point at;
        std::string text;
    };

    void Add(std::string_view chunk) {
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        partial_ += chunk;
        for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back({now, partial_.substr(0, end)});
            partial_.erase(0, end + 1);
        }
        added_.notify_all();
    }
    std::size_t Count() {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }
    std::vector<Line> Since(std::size_t from) {
        std::lock_guard lock(mutex_);
        return {lines_.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines_.size())),
                lines_.end()};
    }
    // The first line at index >= from that starts with prefix.
    std::optional<Line> WaitFor(std::size_t from, const std::string& prefix,
                                std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            for (std::size_t k = from; k < lines_.size(); ++k)
                if (lines_[k].text.rfind(prefix, 0) == 0)
                    return lines_[k];
            if (added_.wait_until(lock, deadline) == std::cv_status::timeout)
                return std::nullopt;
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable added_;
    std::string partial_;
    std::vector<Line> lines_;
};

// qvsim in manual mode on a paced line: control lines in, answers and its event log out.
class Simulator {
public:
    Simulator(const fs::path& dir, long baud)
        : log_(dir / "qvsim.log") {
        port_ = (dir / "port").string();
        WriteWhole(log_, "");
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const std::vector<std::string> args = {QVSIM_PATH,
                                               "--link",
                                               port_,
                                               "--tree",
                                               (dir / "tree").string(),
                                               "--control",
                                               "--baud",
                                               std::to_string(baud),
                                               "--log",
                                               log_.string()};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            kestrix::test::Exec(args);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        answers_ = std::jthread([this](std::stop_token stop) { ReadAnswers(stop); });
        logTail_ = std::jthread([this](std::stop_token stop) { TailLog(stop); });
        if (!answers_lines_.WaitFor(0, "qvsim: ready", std::chrono::seconds(10)))
            throw std::runtime_error("qvsim did not start");
    }
    ~Simulator() {
        Control("quit");
        ::close(stdin_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        answers_.request_stop();
        logTail_.request_stop();
    }

    const std::string& Port() const { return port_; }
    StampedLines& Answers() { return answers_lines_; }
    StampedLines& Log() { return log_lines_; }

    void Control(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(stdin_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("cannot reach qvsim");
    }

private:
    void ReadAnswers(std::stop_token stop) {
        char buf[1024];
        while (!stop.stop_requested()) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(stdout_, buf, sizeof buf);
            if (n <= 0)
                return;
            answers_lines_.Add(std::string_view(buf, static_cast<std::size_t>(n)));
        }
    }
    // Follows the event log with inotify, so that each line is stamped within microseconds
    // of being written (qvsim flushes every line).
    void TailLog(std::stop_token stop) {
        const int fd = ::open(log_.c_str(), O_RDONLY | O_CLOEXEC);
        const int notify = ::inotify_init1(IN_CLOEXEC);
        ::inotify_add_watch(notify, log_.c_str(), IN_MODIFY);
        char buf[65536];
        while (!stop.stop_requested()) {
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                log_lines_.Add(std::string_view(buf, static_cast<std::size_t>(n)));
            pollfd p{notify, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char events[4096];
                [[maybe_unused]] auto ignored = ::read(notify, events, sizeof events);
            }
        }
        ::close(notify);
        ::close(fd);
    }

    fs::path log_;
    std::string port_;
    int pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    StampedLines answers_lines_;
    StampedLines log_lines_;
    std::jthread answers_;
    std::jthread logTail_;
};

enum class Direction { ToPc, ToCalculator };

struct Case {
    std::string peer; // "ours", "lrzsz", or "server" (GetFile)
    Direction direction;
    int block;        // block length the PC sends or expects
    std::string what; // the PC side in words
};

struct Result {
    bool ok = false;
    std::string note;
    int blocks = 0;
    double blockPhaseS = 0; // first to last block line
    double blockFraction = 0;
    double wholeS = 0;
    double wholeFraction = 0;
    double extraMsPerBlock = 0; // beyond L + 4 bytes out and one ACK back
};

// Runs socat with an lrzsz command behind pipes, on the simulator's pty slave.
int StartLrzsz(const fs::path& cwd, const std::string& port, const std::string& command) {
    const int pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string tty = "FILE:" + port + ",raw,echo=0";
        const std::string exec = "EXEC:" + command + ",pipes";
        ::execl("/usr/bin/socat", "socat", tty.c_str(), exec.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

bool WaitChild(int pid, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const int r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (Clock::now() > deadline) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The block phase of the blocks the simulator logged with prefix since logFrom, all of length
// `block`; false (with a note) when they are not what was expected.
bool BlockPhase(Simulator& sim, std::size_t logFrom, const std::string& blockLine, int block,
                std::size_t size, long baud, Result& r) {
    std::optional<Clock::time_point> first;
    Clock::time_point last{};
    int resent = 0;
    int lastNumber = -1;
    for (const auto& line : sim.Log().Since(logFrom)) {
        if (line.text.rfind(blockLine, 0) != 0)
            continue;
        std::istringstream fields(line.text.substr(blockLine.size()));
        int number = 0;
        int length = 0;
        fields >> number >> length;
        if (length != block) {
            r.note += "a block of " + std::to_string(length) + " bytes; ";
            return false;
        }
        if (number == lastNumber)
            ++resent;
        else
            ++r.blocks;
        lastNumber = number;
        if (!first)
            first = line.at;
        last = line.at;
    }
    if (resent > 0)
        r.note += std::to_string(resent) + " blocks sent again; ";
    const int expectedBlocks = static_cast<int>(size / static_cast<std::size_t>(block));
    if (r.blocks != expectedBlocks || !first) {
        r.note +=
            "saw " + std::to_string(r.blocks) + " of " + std::to_string(expectedBlocks) + " blocks";
        return false;
    }
    const double lineRate = static_cast<double>(baud) / 10.0;
    r.blockPhaseS = Seconds(last - *first);
    const double payload = static_cast<double>(r.blocks - 1) * block;
    r.blockFraction = r.blockPhaseS > 0 ? payload / r.blockPhaseS / lineRate : 0;
    if (r.blocks > 1)
        r.extraMsPerBlock = (r.blockPhaseS / (r.blocks - 1) - (block + 5) / lineRate) * 1000;
    return true;
}

// A get through the calculator's server: connect (not timed), then GetFile, timed whole.
Result RunGet(Simulator& sim, const fs::path& dir, const Case& c, long baud, std::size_t size,
              const std::string& variable, const std::string& file) {
    Result r;
    const std::size_t answerFrom = sim.Answers().Count();
    sim.Control("server");
    if (!sim.Answers().WaitFor(answerFrom, "qvsim: ok server", std::chrono::seconds(5))) {
        r.note = "the simulator did not start its server";
        return r;
    }
    kestrix::test::FakeHost host;
    kestrix::TXModemServer server(host);
    server.SetSpeed(std::to_string(baud));
    server.Connect(sim.Port());
    int listed = -1;
    for (const auto& e : server.ListDir("\\").entries)
        if (e->Name == variable)
            listed = e->Size;
    const std::string target = (dir / "got.qv").string();
    const std::size_t logFrom = sim.Log().Count();
    const auto t0 = Clock::now();
    const kestrix::TransferResult got = server.GetFile(variable, target, listed);
    r.wholeS = Seconds(Clock::now() - t0);
    server.Connect("");
    if (!got) {
        r.note = "GetFile failed: " + got.reason;
        return r;
    }
    if (ReadWhole(target) != file) {
        r.note = "received data differs";
        return r;
    }
    if (!BlockPhase(sim, logFrom, "block-out ", c.block, size, baud, r))
        return r;
    r.wholeFraction = static_cast<double>(size) / r.wholeS / (static_cast<double>(baud) / 10.0);
    r.ok = true;
    return r;
}

Result RunCase(Simulator& sim, const fs::path& dir, const Case& c, long baud, std::size_t size,
               const std::string& variable, const std::string& file) {
    Result r;
    static int serial = 0;
    const std::string stored = "IN" + std::to_string(++serial);
    const fs::path source = dir / "tree" / (variable + ".qv");
    const fs::path work = dir / ("run" + std::to_string(serial));
    fs::create_directories(work);

    if (c.peer == "server")
        return RunGet(sim, dir, c, baud, size, variable, file);
    const std::size_t logFrom = sim.Log().Count();
    const std::size_t answerFrom = sim.Answers().Count();
    const std::string control =
        c.direction == Direction::ToPc ? "xsend " + variable : "xrecv " + stored;
    const double lineRate = static_cast<double>(baud) / 10.0;
    const auto timeout = std::chrono::seconds(
        30 + static_cast<long long>(static_cast<double>(size) / lineRate * 2.0));

    const auto t0 = Clock::now();
    sim.Control(control);
    std::string received;
    bool peerOk = false;
    if (c.peer == "ours") {
        kestrix::MainThreadQueue queue;
        kestrix::OwnedPort port = kestrix::OpenComPort(sim.Port(), static_cast<int>(baud));
        const kestrix::Synchronizer sync = [&queue](const std::function<void()>& fn) {
            queue.Synchronize(fn);
        };
        int errors = 0;
        const kestrix::TransferEventCallback events = [&](const kestrix::TransferEvent& e) {
            errors += e.Kind == kestrix::EventKind::Error;
        };
        // As the program runs a job: on a transfer thread whose events this thread delivers.
        auto run = [&](std::unique_ptr<kestrix::BlockJob> job) {
            kestrix::TransferThread thread(std::move(job), kestrix::TransferEvents(events, sync));
            queue.WaitForTransfer(thread);
            return thread.Join();
        };
        if (c.direction == Direction::ToPc && c.what.find("size known") != std::string::npos) {
            // As a get through the server: file mode, the object's size known.
            kestrix::ReceiveOptions known;
            known.requiredSize = static_cast<long long>(size);
            const std::string path = (work / "known.qv").string();
            peerOk = static_cast<bool>(run(std::make_unique<kestrix::TYModemRX>(
                port.get(), path, static_cast<std::int32_t>(size), known)));
            received = ReadWhole(path);
        } else if (c.direction == Direction::ToPc) {
            kestrix::TransferOutcome outcome = run(
                std::make_unique<kestrix::TYModemRX>(port.get(), "bench.qv", kestrix::kMemoryMode));
            peerOk = static_cast<bool>(outcome);
            received = std::move(outcome.data);
        } else {
            peerOk = static_cast<bool>(run(std::make_unique<kestrix::TYModemTX>(
                port.get(), source.string(), c.block == kestrix::kSmallBlock)));
        }
        port.reset();
        if (errors > 0)
            r.note = std::to_string(errors) + " error events; ";
    } else {
        const std::string command = c.direction == Direction::ToPc
                                        ? "rx -b -q out"
                                        : std::string("sx -b -q ") +
                                              (c.block == kestrix::kLargeBlock ? "-k " : "") +
                                              source.string();
        const int pid = StartLrzsz(work, sim.Port(), command);
        peerOk = WaitChild(pid, timeout);
        if (c.direction == Direction::ToPc)
            received = ReadWhole(work / "out");
    }
    const auto answer = sim.Answers().WaitFor(answerFrom, "qvsim: ", timeout);
    if (!answer || answer->text.rfind("qvsim: ok", 0) != 0) {
        r.note += "simulator: " + (answer ? answer->text : std::string("no answer"));
        return r;
    }
    if (!peerOk) {
        r.note += "the PC side failed";
        return r;
    }
    r.wholeS = Seconds(answer->at - t0);
    {
        // The simulator's events of this run with their times, for a look at the gaps.
        std::ofstream timeline(work / "timeline.txt");
        for (const auto& line : sim.Log().Since(logFrom))
            timeline << std::fixed << std::setprecision(3) << Seconds(line.at - t0) * 1000
                     << " ms  " << line.text << "\n";
    }

    // The blocks, as the simulator logged them.
    const std::string blockLine = c.direction == Direction::ToPc ? "block-out " : "block-in ";
    if (!BlockPhase(sim, logFrom, blockLine, c.block, size, baud, r))
        return r;

    // The data arrived whole.
    if (c.direction == Direction::ToPc) {
        if (received.substr(0, file.size()) != file) {
            r.note += "received data differs";
            return r;
        }
    } else {
        const auto storedLine =
            sim.Log().WaitFor(logFrom, "stored HOME/" + stored + " ", std::chrono::seconds(1));
        if (!storedLine ||
            storedLine->text != "stored HOME/" + stored + " " + std::to_string(file.size())) {
            r.note += "not stored whole";
            return r;
        }
    }

    r.wholeFraction = static_cast<double>(size) / r.wholeS / lineRate;
    r.ok = true;
    return r;
}

struct Options {
    bool full = false;
    long only = 0;
    std::size_t size115200 = 256 * kKiB;
    std::size_t size9600 = 2 * kKiB;
    std::size_t small115200 = 16 * kKiB;
    bool keep = false;
};

std::size_t RoundToBlocks(std::size_t size) {
    return std::max<std::size_t>(kKiB, (size + kKiB - 1) / kKiB * kKiB);
}

void Usage() {
    std::cerr << "usage: transfer_bench [--full] [--only 115200|9600] [--size115200 BYTES] "
                 "[--size9600 BYTES] [--keep]\n"
                 "  default: 256 KiB at 115200 baud (16 KiB for 128-byte blocks), 2 KiB at 9600\n"
                 "  --full:  256 KiB in every case (about 25 minutes)\n"
                 "  --keep:  keep the work folder (the simulator's event log) and print it\n";
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    auto number = [&](int& k) -> long {
        if (k + 1 >= argc)
            throw std::invalid_argument(std::string(argv[k]) + " needs a value");
        char* end = nullptr;
        const long value = std::strtol(argv[++k], &end, 10);
        if (*end != '\0' || value <= 0)
            throw std::invalid_argument(std::string(argv[k - 1]) + " needs a positive number");
        return value;
    };
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--full") {
            o.full = true;
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a == "--only") {
            o.only = number(k);
            if (o.only != 115200 && o.only != 9600)
                throw std::invalid_argument("--only takes 115200 or 9600");
        } else if (a == "--size115200") {
            o.size115200 = o.small115200 = static_cast<std::size_t>(number(k));
        } else if (a == "--size9600") {
            o.size9600 = static_cast<std::size_t>(number(k));
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    if (o.full)
        o.size115200 = o.small115200 = o.size9600 = 256 * kKiB;
    o.size115200 = RoundToBlocks(o.size115200);
    o.small115200 = RoundToBlocks(o.small115200);
    o.size9600 = RoundToBlocks(o.size9600);
    return o;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "transfer_bench: " << e.what() << "\n";
        Usage();
        return 2;
    }
    const std::vector<Case> cases = {
        {"ours", Direction::ToPc, kestrix::kLargeBlock, "TYModemRX"},
        {"ours", Direction::ToPc, kestrix::kLargeBlock, "TYModemRX size known"},
        {"server", Direction::ToPc, kestrix::kLargeBlock, "GetFile"},
        {"lrzsz", Direction::ToPc, kestrix::kLargeBlock, "rx"},
        {"ours", Direction::ToCalculator, kestrix::kLargeBlock, "TYModemTX"},
        {"lrzsz", Direction::ToCalculator, kestrix::kLargeBlock, "sx -k"},
        {"ours", Direction::ToCalculator, kestrix::kSmallBlock, "TYModemTX small"},
        {"lrzsz", Direction::ToCalculator, kestrix::kSmallBlock, "sx"},
    };

    char tmpl[] = "/tmp/kestrix-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::cerr << "transfer_bench: mkdtemp: " << std::strerror(errno) << "\n";
        return 1;
    }
    const fs::path dir = tmpl;
    int failures = 0;
    try {
        const auto begun = Clock::now();
        std::printf("%-6s %-20s %-7s %5s %7s %4s | %8s %7s %7s %9s | %8s %7s  %s\n", "baud",
                    "PC side", "dir", "block", "bytes", "blks", "block s", "of line", "ceiling",
                    "extra/blk", "whole s", "of line", "notes");
        for (const long baud : {115200L, 9600L}) {
            if (options.only != 0 && options.only != baud)
                continue;
            fs::remove_all(dir / "tree");
            fs::create_directories(dir / "tree");
            const std::size_t large = baud == 115200 ? options.size115200 : options.size9600;
            const std::size_t small = baud == 115200 ? options.small115200 : options.size9600;
            for (const std::size_t size : {large, small})
                WriteWhole(dir / "tree" / ("B" + std::to_string(size) + ".qv"),
                           StringObjectFile(size));
            Simulator sim(dir, baud);
            for (const auto& c : cases) {
                const std::size_t size = c.block == kestrix::kLargeBlock ? large : small;
                const std::string variable = "B" + std::to_string(size);
                const std::string file = ReadWhole(dir / "tree" / (variable + ".qv"));
                const Result r = RunCase(sim, dir, c, baud, size, variable, file);
                failures += !r.ok;
                const double ceiling = static_cast<double>(c.block) / (c.block + 5);
                std::printf("%-6ld %-20s %-7s %5d %7zu %4d | %8.3f %6.1f%% %6.1f%% %6.2f ms | "
                            "%8.3f %6.1f%%  %s\n",
                            baud, (c.peer + " " + c.what).c_str(),
                            c.direction == Direction::ToPc ? "to PC" : "to calc", c.block, size,
                            r.blocks, r.blockPhaseS, r.blockFraction * 100, ceiling * 100,
                            r.extraMsPerBlock, r.wholeS, r.wholeFraction * 100,
                            r.ok ? r.note.c_str() : ("FAILED: " + r.note).c_str());
                std::fflush(stdout);
            }
        }
        std::printf("run time %.0f s\n", Seconds(Clock::now() - begun));
    } catch (const std::exception& e) {
        std::cerr << "transfer_bench: " << e.what() << "\n";
        ++failures;
    }
    std::error_code ignored;
    if (options.keep)
        std::printf("work folder kept: %s\n", dir.c_str());
    else
        fs::remove_all(dir, ignored);
    return failures == 0 ? 0 : 1;
}
