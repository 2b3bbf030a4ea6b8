// Many calculators at once: kestrix-cli put of one object to N simulated calculators on paced
// lines, beside the same put to one of them.
//
// qvsim --count N --baud B starts N independent calculators, each pacing its line at B baud.
// The tool runs twice as a child process, with the simulators as its only ports:
//
//   one   kestrix-cli --port calc-1 put OBJ.qv
//   all   kestrix-cli --ports 'calc-*' put OBJ.qv      (one thread and connection per port)
//
// Each run is timed from start to exit (connect, identification, the put) and its CPU time
// (user + system, from wait4) is read. The line is the work: the goals are "all" within 1.15 x
// the time of "one", and the PC's CPU time below 5 % of the wall time.
//
//   multiport_bench [--count N] [--baud B] [--size BYTES] [--keep]
//
// Defaults: 8 calculators, 9600 baud, a 10240-byte object (a string object with its header).
#include "Children.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A T1 string object of exactly size bytes, header included.
std::string StringObject(size_t size) {
    const size_t chars = size > 13 ? size - 13 : 0;
    const unsigned length = static_cast<unsigned>(5 + 2 * chars); // in nibbles, field included
    std::string object = "QVQVT1-R";
    object += '\x2C';
    object += '\x2A';
    object += static_cast<char>((length & 0xF) << 4);
    object += static_cast<char>(((length >> 4) & 0xF) | ((length >> 8) & 0xF) << 4);
    object += static_cast<char>(((length >> 12) & 0xF) | ((length >> 16) & 0xF) << 4);
    std::uint32_t x = 0x2545F491;
    for (size_t i = 0; i < chars; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        object += static_cast<char>(x & 0xFF);
    }
    return object;
}

struct Run {
    double wallS = 0;
    double cpuS = 0;
    int status = -1;
};

Run RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env,
           const fs::path& log) {
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        kestrix::test::Exec(args, &env);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Run run;
    run.wallS = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpuS = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    int count = 8;
    long baud = 9600;
    size_t size = 10240;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--count" && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (a == "--baud" && i + 1 < argc)
            baud = std::atol(argv[++i]);
        else if (a == "--size" && i + 1 < argc)
            size = static_cast<size_t>(std::atol(argv[++i]));
        else if (a == "--keep")
            keep = true;
        else {
            std::fprintf(stderr, "usage: multiport_bench [--count N] [--baud B] [--size BYTES] "
                                 "[--keep]\n");
            return 2;
        }
    }
    if (count < 1 || baud <= 0 || size < 13) {
        std::fprintf(stderr, "multiport_bench: bad --count, --baud or --size\n");
        return 2;
    }

    char tmpl[] = "/tmp/kestrix-multiport-bench-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    const fs::path work = tmpl;
    const fs::path object = work / "OBJ.qv";
    {
        std::ofstream out(object, std::ios::binary);
        const std::string data = StringObject(size);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }

    // The calculators: one qvsim process that forks one per link.
    int ready[2];
    if (::pipe(ready) != 0)
        return 1;
    const std::string link = (work / "calc").string();
    const pid_t sims = ::fork();
    if (sims == 0) {
        ::dup2(ready[1], 1);
        ::close(ready[0]);
        const std::string countText = std::to_string(count), baudText = std::to_string(baud);
        ::execl(QVSIM_PATH, QVSIM_PATH, "--count", countText.c_str(), "--baud", baudText.c_str(),
                "--link", link.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    {
        std::string text;
        char buffer[512];
        int lines = 0;
        while (lines < count) {
            const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i)
                lines += buffer[i] == '\n';
        }
        if (lines < count) {
            std::fprintf(stderr, "multiport_bench: the simulators did not start\n");
            ::kill(sims, SIGTERM);
            return 1;
        }
    }

    // qvsim --count 1 is one calculator on the link itself; more get -1 ... -N.
    auto portOf = [&](int i) { return count == 1 ? link : link + "-" + std::to_string(i); };
    const std::string every = count == 1 ? link : link + "-*";
    std::string ports;
    for (int i = 1; i <= count; ++i)
        ports += (i > 1 ? ":" : "") + portOf(i);
    const std::vector<std::string> env = {
        "KESTRIX_EXTRA_PORTS=" + ports, "KESTRIX_NO_SYSTEM_PORTS=1",
        "XDG_CONFIG_HOME=" + (work / "config").string(), "PATH=/usr/bin:/bin"};
    const fs::path log = work / "cli.log";
    const std::string speed = std::to_string(baud);
    const Run one =
        RunCli({KESTRIX_CLI_PATH, "--speed", speed, "--port", portOf(1), "put", object.string()},
               env, log);
    const Run all = RunCli(
        {KESTRIX_CLI_PATH, "--speed", speed, "--ports", every, "put", object.string()}, env, log);
    ::kill(sims, SIGTERM);
    ::waitpid(sims, nullptr, 0);

    std::printf("put of a %zu-byte object at %ld baud (kestrix-cli, connect included)\n\n", size,
                baud);
    std::printf("%-14s %8s %8s %10s %8s %s\n", "calculators", "wall s", "CPU s", "CPU/wall",
                "x one", "exit");
    auto row = [&](const char* name, const Run& r) {
        std::printf("%-14s %8.2f %8.3f %9.2f%% %8.3f %d\n", name, r.wallS, r.cpuS,
                    100.0 * r.cpuS / r.wallS, r.wallS / one.wallS, r.status);
    };
    row("1", one);
    row(std::to_string(count).c_str(), all);
    std::printf("\ngoals: %d calculators within 1.15 x one: %s; CPU below 5%% of wall: %s\n", count,
                all.wallS <= 1.15 * one.wallS ? "met" : "NOT met",
                all.cpuS < 0.05 * all.wallS ? "met" : "NOT met");
    if (one.status != 0 || all.status != 0)
        std::printf("a run failed: see %s\n", log.c_str());
    if (keep || one.status != 0 || all.status != 0)
        std::printf("work folder kept: %s\n", work.c_str());
    else
        fs::remove_all(work);
    return one.status == 0 && all.status == 0 ? 0 : 1;
}
