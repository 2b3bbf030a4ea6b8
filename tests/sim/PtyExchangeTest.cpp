// qvsim as a running process, talked to over its pty with plain termios calls: what a PC
// program sees on the line, byte for byte.
#include "Children.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char EOT = 0x04;

// The checks, written out bit by bit here so that the test does not share code with qvsim.
unsigned char Sum(const std::string& data) {
    unsigned s = 0;
    for (unsigned char c : data)
        s += c;
    return static_cast<unsigned char>(s);
}
unsigned ReflectedCrc(const std::string& data, unsigned poly) {
    unsigned crc = 0;
    for (unsigned char c : data) {
        crc ^= c;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ poly : crc >> 1;
    }
    return crc & 0xFFFF;
}
// Check bytes as a sender writes them: mode 0 CRC-16/ARC low byte first, mode 1 the sum,
// mode 2 CRC-16/KERMIT high byte first.
std::string CheckBytes(int mode, const std::string& data) {
    if (mode == 1)
        return std::string(1, static_cast<char>(Sum(data)));
    if (mode == 0) {
        const unsigned crc = ReflectedCrc(data, 0xA001);
        return {static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)};
    }
    const unsigned crc = ReflectedCrc(data, 0x8408);
    return {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)};
}

std::string Packet(const std::string& data) {
    std::string p{static_cast<char>(data.size() >> 8), static_cast<char>(data.size() & 0xFF)};
    return p + data + static_cast<char>(Sum(data));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A running qvsim with --control: stdin for control lines, stdout for its answers.
class Sim {
public:
    explicit Sim(std::vector<std::string> extra) {
        std::signal(SIGPIPE, SIG_IGN); // qvsim may have ended before we write "quit"
        char pattern[] = "/tmp/qvsim-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        link_ = dir_ / "calc";
        std::vector<std::string> args = {
            QVSIM_PATH, "--link",    link_.string(), "--log",
            LogPath(),  "--control", "--dump-tree",  (dir_ / "dump").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            throw std::runtime_error("pipe");
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            kestrix::test::DieWithParent(parent);
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            kestrix::test::Exec(args);
        }
        close(in[0]);
        close(out[1]);
        control_ = in[1];
        answers_ = out[0];
        ready_ = Answer(10s);
    }
    ~Sim() {
        if (port_ >= 0)
            close(port_);
        Quit();
        fs::remove_all(dir_);
    }

    const std::string& ReadyLine() const { return ready_; }
    std::string LogPath() const { return (dir_ / "log").string(); }
    fs::path DumpPath() const { return dir_ / "dump"; }
    fs::path Link() const { return link_; }

    // One stdout line of qvsim, or "" after the time-out.
    std::string Answer(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto nl = pending_.find('\n'); nl != std::string::npos) {
                std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return "";
            pollfd fd{answers_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buf[256];
            const ssize_t n = read(answers_, buf, sizeof buf);
            if (n <= 0)
                return "";
            pending_.append(buf, static_cast<std::size_t>(n));
        }
    }
    bool Control(const std::string& line) {
        const std::string text = line + "\n";
        return write(control_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Ends qvsim through its control input; returns its exit status.
    int Quit() {
        if (pid_ <= 0)
            return -1;
        Control("quit");
        close(control_);
        int status = 0;
        if (kestrix::test::WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 5s)) {
            pid_ = -1;
            close(answers_);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        close(answers_);
        return -1;
    }

    // The PC side: opens the link raw, 8N1, as a serial program would.
    void OpenPort() {
        port_ = open(link_.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(port_, 0) << std::strerror(errno);
        termios t{};
        ASSERT_EQ(tcgetattr(port_, &t), 0);
        cfmakeraw(&t);
        cfsetspeed(&t, B9600);
        ASSERT_EQ(tcsetattr(port_, TCSANOW, &t), 0);
    }
    void ClosePort() {
        close(port_);
        port_ = -1;
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(port_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Up to n bytes, waiting at most `timeout` for each.
    std::string Receive(std::size_t n, std::chrono::milliseconds timeout = 3s) {
        std::string out;
        while (out.size() < n) {
            pollfd fd{port_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0)
                break;
            char buf[2048];
            const ssize_t got = read(port_, buf, std::min(sizeof buf, n - out.size()));
            if (got <= 0)
                break;
            out.append(buf, static_cast<std::size_t>(got));
        }
        return out;
    }
    // A reply packet: returns its data; `sumOk` tells whether its sum was right.
    std::string ReceiveReply(bool& sumOk) {
        const std::string length = Receive(2);
        if (length.size() != 2)
            return "<no reply>";
        const std::size_t n =
            static_cast<unsigned char>(length[0]) * 256u + static_cast<unsigned char>(length[1]);
        const std::string data = Receive(n);
        const std::string sum = Receive(1);
        sumOk =
            data.size() == n && sum.size() == 1 && static_cast<unsigned char>(sum[0]) == Sum(data);
        return data;
    }
    std::string Reply() {
        bool ok = false;
        std::string data = ReceiveReply(ok);
        EXPECT_TRUE(ok) << "bad sum on reply";
        Send(std::string(1, ACK));
        return data;
    }
    // Sends a command letter and its packet, returns the calculator's answer byte.
    char Command(char letter, const std::string& data) {
        Send(std::string(1, letter));
        Send(Packet(data));
        const std::string answer = Receive(1);
        return answer.empty() ? '\0' : answer[0];
    }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::ifstream in(LogPath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // G of a variable with the 8-bit sum; the data bytes of all blocks, padding included.
    std::string Fetch(const std::string& name) {
        if (Command('G', name) != ACK)
            return "<no ACK>";
        Send(std::string(1, NAK));
        std::string file;
        for (;;) {
            const std::string header = Receive(1);
            if (header.empty() || header[0] == EOT)
                break;
            const std::size_t length = header[0] == STX ? 1024 : 128;
            const std::string rest = Receive(3 + length);
            if (rest.size() != 3 + length)
                return "<short block>";
            file += rest.substr(2, length);
            Send(std::string(1, ACK));
        }
        Send(std::string(1, ACK));
        return file;
    }
    int Port() const { return port_; }
    bool Quiet(std::chrono::milliseconds span) {
        pollfd fd{port_, POLLIN, 0};
        return poll(&fd, 1, static_cast<int>(span.count())) == 0;
    }

private:
    fs::path dir_;
    fs::path link_;
    pid_t pid_ = -1;
    int control_ = -1;
    int answers_ = -1;
    int port_ = -1;
    std::string pending_;
    std::string ready_;
};

// True when `expected` occurs in `lines` in this order (other lines may come between).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& expected) {
    std::size_t at = 0;
    for (const auto& line : lines)
        if (at < expected.size() && line == expected[at])
            ++at;
    if (at == expected.size())
        return ::testing::AssertionSuccess();
    std::string all;
    for (const auto& l : lines)
        all += "  " + l + "\n";
    return ::testing::AssertionFailure() << "missing \"" << expected[at] << "\" in log:\n" << all;
}

// The log is written by another process: give it time to show the expected events.
::testing::AssertionResult LogShows(const Sim& sim, const std::vector<std::string>& expected) {
    kestrix::test::WaitFor([&] { return bool(InOrder(sim.LogLines(), expected)); });
    return InOrder(sim.LogLines(), expected);
}

// The log lines after the first one equal to `from`, up to the next one starting with `to`.
std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& from,
                                 const std::string& to) {
    auto begin = std::find(lines.begin(), lines.end(), from);
    if (begin == lines.end())
        return {"<no " + from + ">"};
    ++begin;
    const auto end =
        std::find_if(begin, lines.end(), [&](const std::string& l) { return l.rfind(to, 0) == 0; });
    if (end == lines.end())
        return {"<no " + to + ">"};
    return {begin, end};
}

// qvsim run to its end with args (words without blanks); what it printed and its status.
// Its standard output goes to outTo when given (out then stays empty).
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};
Ran RunQvsim(const std::string& args, const std::string& outTo = {}) {
    char pattern[] = "/tmp/qvsim-args-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const std::string command = std::string(QVSIM_PATH) + " " + args + " >" +
                                (outTo.empty() ? (dir / "out").string() : outTo) + " 2>" +
                                (dir / "err").string();
    const int raw = std::system(command.c_str());
    Ran r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFile(dir / "out");
    r.err = ReadFile(dir / "err");
    fs::remove_all(dir);
    return r;
}

// --help and --version as GNU tools give them; a mistake is told in one line.
TEST(SimCommandLine, HelpVersionAndOneLineMistakes) {
    for (const char* help : {"--help", "-h"}) {
        Ran r = RunQvsim(help);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.err, "") << help;
        EXPECT_TRUE(r.out.starts_with("Usage: qvsim --link PATH")) << r.out;
        for (const char* line : {"\n  -h, --help ", "\n  --version ", "\nExit status: 0 "})
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    Ran r = RunQvsim("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The name and version, then the copyright and the licence.
    EXPECT_TRUE(r.out.starts_with("qvsim ") && r.out.size() > 7 &&
                std::isdigit(static_cast<unsigned char>(r.out[6])))
        << r.out;
    EXPECT_NE(r.out.find("\nLicense GPLv3+: GNU GPL version 3 or later "
                         "<https://gnu.org/licenses/gpl.html>.\n"),
              std::string::npos)
        << r.out;
    // What cannot be written is a failure that says so.
    if (fs::exists("/dev/full")) {
        for (const char* args : {"--help", "--version"}) {
            r = RunQvsim(args, "/dev/full");
            EXPECT_EQ(r.status, 1) << args;
            EXPECT_EQ(r.err, "qvsim: write error: No space left on device\n") << args;
        }
    }
    const struct {
        const char* args;
        const char* what;
    } mistakes[] = {
        {"--frobnicate", "unknown option --frobnicate"},
        {"--link", "--link needs a value"},
        {"--family T3 --link /tmp/x", "--family must be T1 or T2"},
        {"--demo", "--link PATH is required"},
    };
    for (const auto& m : mistakes) {
        r = RunQvsim(m.args);
        EXPECT_EQ(r.status, 2) << m.args;
        EXPECT_EQ(r.out, "") << m.args;
        EXPECT_EQ(r.err, "qvsim: " + std::string(m.what) + "\nTry 'qvsim --help'.\n");
    }
}

TEST(SimPty, ServerExchangeVersionEvalListAndRefusedPacket) {
    Sim sim({});
    EXPECT_EQ(sim.ReadyLine().rfind("qvsim: ready " + sim.Link().string() + " -> /dev/pts/", 0), 0u)
        << sim.ReadyLine();
    sim.OpenPort();

    sim.Send("V");
    EXPECT_EQ(sim.Reply(), "QV XModem Server 2.1");

    // A packet with a wrong sum is refused; the same packet sent again is taken.
    sim.Send("E");
    std::string bad = Packet("'NOTE' IFERR PURGE THEN PGDIR END");
    bad.back() = static_cast<char>(bad.back() + 1);
    sim.Send(bad);
    EXPECT_EQ(sim.Receive(1), std::string(1, NAK));
    sim.Send(Packet("'NOTE' IFERR PURGE THEN PGDIR END"));
    EXPECT_EQ(sim.Receive(1), std::string(1, ACK));

    EXPECT_EQ(sim.Command('E', "HOME  MATH "), ACK);
    sim.Send("L");
    const std::string listing = sim.Reply();
    // MATH holds TAU (real, 21 nibbles), PRIMES (list), SQ (program), in that order.
    ASSERT_GE(listing.size(), 12u);
    EXPECT_EQ(listing.substr(0, 9), std::string("\x03TAU\x33\x29\x15\x00\x00", 9));
    EXPECT_NE(listing.find("\x06PRIMES\x74\x2A"), std::string::npos);
    EXPECT_NE(listing.find("\x02SQ\x9D\x2D"), std::string::npos);

    EXPECT_EQ(sim.Command('E', "HOME  "), ACK);
    sim.Send("L");
    const std::string home = sim.Reply();
    EXPECT_EQ(home.find("NOTE"), std::string::npos) << "NOTE was deleted";
    EXPECT_NE(home.find("\x05GAMES\x96\x2A"), std::string::npos);

    sim.Send("M");
    EXPECT_EQ(sim.Reply(), "126934");
    ASSERT_TRUE(LogShows(sim, {"reply 126934", "reply-ack"}));

    // The PC closes the port and, once the calculator has seen it closed, opens it again: the
    // calculator is still there.
    sim.ClosePort();
    ASSERT_TRUE(LogShows(sim, {"reply 126934", "reply-ack", "info port closed"}));
    sim.OpenPort();
    sim.Send("V");
    EXPECT_EQ(sim.Reply(), "QV XModem Server 2.1");

    EXPECT_TRUE(LogShows(sim, {"cmd V", "reply QV XModem Server 2.1", "reply-ack", "cmd E",
                               "nak-out", "packet-in 'NOTE' IFERR PURGE THEN PGDIR END",
                               "eval 'NOTE' IFERR PURGE THEN PGDIR END", "cmd E",
                               "packet-in HOME  MATH ", "cmd L", "reply-ack", "cmd M",
                               "reply 126934", "reply-ack", "info port closed", "cmd V"}));
    // The server never talks unasked: it sent nothing between its last answer and the next
    // command (the log has a line for everything it sends).
    EXPECT_EQ(Between(sim.LogLines(), "reply 126934", "cmd V"),
              std::vector<std::string>({"reply-ack", "info port closed"}));
}

TEST(SimPty, ReplyIsSentAgainAfterNakAndGivenUpAfterTheFourth) {
    Sim sim({"--bad-sum", "5"});
    sim.OpenPort();
    sim.Send("V");
    for (int i = 0; i < 4; ++i) {
        bool ok = true;
        EXPECT_EQ(sim.ReceiveReply(ok), "QV XModem Server 2.1");
        EXPECT_FALSE(ok);
        sim.Send(std::string(1, NAK));
    }
    // The fifth reply (the last spoiled one) and then a good one.
    sim.Send("V");
    bool ok = true;
    sim.ReceiveReply(ok);
    EXPECT_FALSE(ok);
    sim.Send(std::string(1, NAK));
    EXPECT_EQ(sim.Reply(), "QV XModem Server 2.1");
    EXPECT_TRUE(LogShows(sim, {"cmd V", "reply QV XModem Server 2.1", "reply-nak", "reply-nak",
                               "reply-nak", "reply-nak", "cmd V", "reply-nak", "reply-ack"}));
    // No fifth sending after the fourth NAK: four replies and their NAKs, then the next command.
    std::vector<std::string> fourTimes;
    for (int i = 0; i < 4; ++i)
        fourTimes.insert(fourTimes.end(), {"reply QV XModem Server 2.1", "reply-nak"});
    EXPECT_EQ(Between(sim.LogLines(), "cmd V", "cmd V"), fourTimes);
}

struct ModeCase {
    char startByte;
    int mode;
    const char* name;
};

class SimPtyModes : public ::testing::TestWithParam<ModeCase> {};

// G: the calculator sends X (the real 42) and BIG (70000-byte string) as object files in the
// check mode the PC's start byte chose, 1024-byte blocks while at least 1024 bytes remain.
TEST_P(SimPtyModes, GetSendsBlocksInTheChosenMode) {
    const ModeCase c = GetParam();
    Sim sim({});
    sim.OpenPort();
    ASSERT_EQ(sim.Command('E', "HOME  "), ACK);

    auto fetch = [&](const std::string& name) {
        EXPECT_EQ(sim.Command('G', name), ACK);
        sim.Send(std::string(1, c.startByte));
        std::string file;
        const std::size_t checkLength = c.mode == 1 ? 1 : 2;
        for (unsigned number = 1;; ++number) {
            const std::string header = sim.Receive(1);
            if (header.empty() || header[0] == EOT)
                break;
            const std::size_t length = header[0] == STX ? 1024 : 128;
            EXPECT_TRUE(header[0] == STX || header[0] == SOH);
            const std::string rest = sim.Receive(2 + length + checkLength);
            EXPECT_EQ(rest.size(), 2 + length + checkLength);
            EXPECT_EQ(static_cast<unsigned char>(rest[0]), number & 0xFF);
            EXPECT_EQ(static_cast<unsigned char>(rest[1]), 255 - (number & 0xFF));
            const std::string data = rest.substr(2, length);
            EXPECT_EQ(rest.substr(2 + length), CheckBytes(c.mode, data)) << "block " << number;
            file += data;
            sim.Send(std::string(1, ACK));
        }
        sim.Send(std::string(1, ACK)); // for the EOT
        return file;
    };

    const std::string x = fetch("X");
    const std::string real42 =
        std::string("QVQVT1-R") + std::string("\x33\x29\x10\x00\x00\x00\x00\x00\x00\x42\x00", 11);
    ASSERT_EQ(x.size(), 128u);
    EXPECT_EQ(x.substr(0, real42.size()), real42);
    EXPECT_EQ(x.substr(real42.size()), std::string(128 - real42.size(), '\0'));

    const std::string big = fetch("BIG");
    // 8 + 5 + 70000 = 70013 bytes: 68 blocks of 1024, then 3 of 128.
    EXPECT_EQ(big.size(), 68u * 1024 + 3 * 128);
    // String prologue 02A2C, length 5 + 140000 = 0x222E5 nibbles.
    EXPECT_EQ(big.substr(0, 13), std::string("QVQVT1-R\x2C\x2A\x50\x2E\x22", 13));
    const std::string expected = "start " + std::string(c.name);
    EXPECT_TRUE(LogShows(sim, {"packet-in X", expected, "block-out 1 128 " + std::to_string(c.mode),
                               "eot-out", "packet-in BIG", expected,
                               "block-out 1 1024 " + std::to_string(c.mode),
                               "block-out 71 128 " + std::to_string(c.mode), "eot-out"}));
}

// P: the calculator receives with the start byte it was told, refuses a damaged block, and
// stores the object cut to its true size.
TEST_P(SimPtyModes, PutReceivesBlocksInTheChosenModeAndStoresTheObject) {
    const ModeCase c = GetParam();
    Sim sim({"--start-byte", c.startByte == NAK ? "nak" : std::string(1, c.startByte)});
    sim.OpenPort();
    ASSERT_EQ(sim.Command('E', "HOME  GAMES "), ACK);
    ASSERT_EQ(sim.Command('P', "NEW"), ACK);
    EXPECT_EQ(sim.Receive(1), std::string(1, c.startByte));

    // A 1100-character string object (length field 5 + 2200 = 0x89D nibbles): 8 + 5 + 1100 =
    // 1113 bytes, one STX and one SOH block.
    std::string object = std::string("QVQVT1-R\x2C\x2A\xD0\x89\x00", 13);
    for (int i = 0; i < 1100; ++i)
        object.push_back(static_cast<char>('A' + i % 26));
    auto block = [&](char header, unsigned number, std::string data, std::size_t length) {
        data.resize(length, '\x1A');
        return std::string{header, static_cast<char>(number), static_cast<char>(255 - number)} +
               data + CheckBytes(c.mode, data);
    };
    std::string damaged = block(STX, 1, object.substr(0, 1024), 1024);
    damaged[100] ^= 0x10;
    sim.Send(damaged);
    EXPECT_EQ(sim.Receive(1), std::string(1, NAK));
    sim.Send(block(STX, 1, object.substr(0, 1024), 1024));
    EXPECT_EQ(sim.Receive(1), std::string(1, ACK));
    sim.Send(block(SOH, 2, object.substr(1024), 128));
    EXPECT_EQ(sim.Receive(1), std::string(1, ACK));
    sim.Send(std::string(1, EOT));
    EXPECT_EQ(sim.Receive(1), std::string(1, ACK));

    // The simulator reads its control input only between commands, so the file is stored
    // before it quits.
    EXPECT_EQ(sim.Quit(), 0);
    EXPECT_EQ(ReadFile(sim.DumpPath() / "GAMES" / "NEW.qv"), object);
    const std::string mode = std::to_string(c.mode);
    EXPECT_TRUE(LogShows(sim, {"cmd P", "packet-in NEW", "start " + std::string(c.name),
                               "block-bad 1", "block-in 1 1024 " + mode, "block-in 2 128 " + mode,
                               "eot-in", "stored HOME/GAMES/NEW 1113"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, SimPtyModes,
                         ::testing::Values(ModeCase{NAK, 1, "NAK"}, ModeCase{'C', 0, "C"},
                                           ModeCase{'D', 2, "D"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimPty, ManualScreenAndQuitLeavesNoLink) {
    Sim sim({"--screen-pattern", "border", "--screen-delay", "50"});
    sim.OpenPort();
    ASSERT_TRUE(sim.Control("screen B"));
    const std::string stream = sim.Receive(1091);
    ASSERT_EQ(stream.size(), 1091u);
    EXPECT_EQ(static_cast<unsigned char>(stream[2]), 0xFF);           // top row, columns 0-7
    EXPECT_EQ(static_cast<unsigned char>(stream[2 + 17]), 0x01);      // row 1: column 0 only
    EXPECT_EQ(static_cast<unsigned char>(stream[2 + 17 + 16]), 0x04); // and column 130
    EXPECT_EQ(sim.Answer(5s), "qvsim: ok screen B");
    // After a manual command the server is left: a V gets no answer until "server".
    sim.Send("V");
    ASSERT_TRUE(LogShows(sim, {"manual screen B", "info ignored V"}));
    ASSERT_TRUE(sim.Control("server"));
    EXPECT_EQ(sim.Answer(5s), "qvsim: ok server");
    sim.Send("V");
    EXPECT_EQ(sim.Reply(), "QV XModem Server 2.1");
    EXPECT_EQ(sim.Quit(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(sim.Link())));
    EXPECT_TRUE(LogShows(sim, {"manual screen B", "cmd V"}));
}

struct IdentCase {
    const char* name;
    std::vector<std::string> options;
    const char* family;
    const char* revision;
};

class SimPtyIdentification : public ::testing::TestWithParam<IdentCase> {};

// The PC stores the version in $$$t, fetches it (at most 100 + 9 bytes), reads the family
// from the header and the revision from byte 8 (T1) or after "Revision #" (T2), then deletes
// the variable.
TEST_P(SimPtyIdentification, VersionFileDecodesAsThePcReadsIt) {
    const IdentCase c = GetParam();
    Sim sim(c.options);
    sim.OpenPort();
    ASSERT_EQ(sim.Command('E', "VERSION DROP '$$$t' STO"), ACK);
    std::string file = sim.Fetch("$$$t").substr(0, 109);
    ASSERT_GE(file.size(), 13u);
    EXPECT_EQ(file.substr(4, 2), c.family);
    std::string revision;
    if (file.substr(0, 6) == "QVQVT1") {
        revision = file.substr(7, 1);
    } else {
        const unsigned n = (static_cast<unsigned char>(file[11]) * 16u) % 4096 +
                           static_cast<unsigned char>(file[10]) / 16u;
        const std::string cut = file.substr(0, 13 + (n - 5) / 2);
        const auto at = cut.find("Revision #");
        ASSERT_NE(at, std::string::npos) << cut;
        revision = cut.substr(at + 10);
    }
    EXPECT_EQ(revision, c.revision);
    ASSERT_EQ(sim.Command('E', "'$$$t' IFERR PURGE THEN PGDIR END"), ACK);
    sim.Send("L");
    EXPECT_EQ(sim.Reply().find("$$$t"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Families, SimPtyIdentification,
    ::testing::Values(IdentCase{"T1", {}, "T1", "R"}, IdentCase{"T1rom", {"--rom", "M"}, "T1", "M"},
                      IdentCase{"T2", {"--family", "T2"}, "T2", "1.24"},
                      IdentCase{"T2rom", {"--family", "T2", "--rom", "2.15"}, "T2", "2.15"}),
    [](const auto& info) { return std::string(info.param.name); });

// --tree loads a folder as the memory, and --dump-tree writes it back, names escaped both ways.
TEST(SimPty, TreeFolderLoadsServesAndDumpsBack) {
    char pattern[] = "/tmp/qvsim-tree-XXXXXX";
    const fs::path tree = mkdtemp(pattern);
    const std::string a = std::string("QVQVT1-R\x2C\x2A\x90\x00\x00\x41\x42", 15);    // "AB"
    const std::string b = std::string("QVQVT1-R\x33\x29", 10) + std::string(9, '\0'); // 0.
    fs::create_directories(tree / "SUB");
    std::ofstream(tree / "A.qv", std::ios::binary) << a;
    std::ofstream(tree / "SUB" / "B%2Fx.qv", std::ios::binary) << b; // the name B/x
    Sim sim({"--tree", tree.string()});
    sim.OpenPort();
    sim.Send("L");
    // A: string, 14 nibbles. SUB: directory of 13 + (5 + 2 + 6 + 2 + 21) = 49 nibbles.
    EXPECT_EQ(sim.Reply(), std::string("\x01"
                                       "A\x2C\x2A\x0E\x00\x00\x00\x00"
                                       "\x03SUB\x96\x2A\x31\x00\x00\x00\x00",
                                       20));
    ASSERT_EQ(sim.Command('E', "HOME  SUB "), ACK);
    EXPECT_EQ(sim.Fetch("B/x").substr(0, b.size()), b);
    ASSERT_EQ(sim.Command('E', "'B/x' DUP RCL SWAP PURGE 'C' STO "), ACK);
    EXPECT_EQ(sim.Quit(), 0);
    EXPECT_EQ(ReadFile(sim.DumpPath() / "A.qv"), a);
    EXPECT_EQ(ReadFile(sim.DumpPath() / "SUB" / "C.qv"), b);
    EXPECT_FALSE(fs::exists(sim.DumpPath() / "SUB" / "B%2Fx.qv"));
    fs::remove_all(tree);
}

struct FaultCase {
    const char* name;
    std::vector<std::string> options;
    const char* after; // what the PC sees after it has acknowledged block 1
};

class SimPtyBlockFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimPtyBlockFaults, SenderMisbehavesAfterOneBlock) {
    const FaultCase c = GetParam();
    Sim sim(c.options);
    sim.OpenPort();
    ASSERT_EQ(sim.Command('G', "BIG"), ACK);
    sim.Send(std::string(1, NAK));
    ASSERT_EQ(sim.Receive(1028).size(), 1028u); // STX block 1 with its sum
    sim.Send(std::string(1, ACK));
    const std::string after = c.after;
    if (after == "CAN") {
        EXPECT_EQ(sim.Receive(3), std::string(3, '\x18'));
        EXPECT_TRUE(LogShows(sim, {"block-out 1 1024 1", "can-out"}));
    } else if (after == "quiet") {
        // The calculator gives up once the line has been quiet a while, having sent nothing
        // after block 1 (the log has a line for everything it sends).
        ASSERT_TRUE(LogShows(sim, {"block-out 1 1024 1", "info stalled",
                                   "info send failed: stalled after 1 blocks"}));
        EXPECT_EQ(Between(sim.LogLines(), "block-out 1 1024 1", "info send failed"),
                  std::vector<std::string>({"info stalled"}));
        EXPECT_TRUE(sim.Quiet(0ms));
    } else { // vanish: the device goes away and qvsim ends by itself
        pollfd fd{sim.Port(), POLLIN, 0};
        ASSERT_EQ(poll(&fd, 1, 5000), 1);
        char byte;
        EXPECT_LE(read(sim.Port(), &byte, 1), 0) << "end of file or EIO, no data";
        EXPECT_TRUE(kestrix::test::WaitFor(
            [&] { return !fs::exists(fs::symlink_status(sim.Link())); }, 5s));
        EXPECT_EQ(sim.Quit(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SimPtyBlockFaults,
                         ::testing::Values(FaultCase{"cancel", {"--cancel-after", "1"}, "CAN"},
                                           FaultCase{"stall", {"--stall-after", "1"}, "quiet"},
                                           FaultCase{"vanish", {"--vanish-after", "1"}, "gone"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An independent XModem implementation (lrzsz, 8-bit sum mode) on the PC side: sx into the
// calculator's XRECV, rx from its XSEND.
TEST(SimPty, ManualTransfersInteroperateWithLrzsz) {
    if (system("(command -v sx && command -v rx && command -v socat) >/dev/null") != 0)
        GTEST_SKIP() << "lrzsz or socat not installed";
    Sim sim({});
    char pattern[] = "/tmp/qvsim-lrzsz-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    std::string object = std::string("QVQVT1-R\x2C\x2A\xD0\x89\x00", 13);
    for (int i = 0; i < 1100; ++i)
        object.push_back(static_cast<char>(i * 7));
    std::ofstream(dir / "obj.qv", std::ios::binary) << object;

    // sx talks on stdin/stdout: hand it one read-write descriptor of the pty.
    const std::string sx = "cd " + dir.string() + " && exec 7<>" + sim.Link().string() +
                           " && sx -b obj.qv <&7 >&7 2>/dev/null";
    // rx flushes the tty as it exits, which can throw away its own last ACK on a pty; behind
    // socat it writes to a pipe instead.
    const std::string rx = "cd " + dir.string() +
                           " && timeout 30 socat FILE:" + sim.Link().string() +
                           ",raw,echo=0 EXEC:'rx -b back.qv',pipes 2>/dev/null";
    ASSERT_TRUE(sim.Control("xrecv NEW"));
    EXPECT_EQ(system(sx.c_str()), 0);
    EXPECT_EQ(sim.Answer(10s), "qvsim: ok xrecv NEW");
    ASSERT_TRUE(sim.Control("xsend NEW"));
    EXPECT_EQ(system(rx.c_str()), 0);
    EXPECT_EQ(sim.Answer(10s), "qvsim: ok xsend NEW");
    const std::string back = ReadFile(dir / "back.qv");
    EXPECT_EQ(back.substr(0, object.size()), object) << "padding only behind the object";
    EXPECT_EQ(back.size() % 128, 0u);
    EXPECT_EQ(sim.Quit(), 0);
    EXPECT_EQ(ReadFile(sim.DumpPath() / "NEW.qv"), object);
    fs::remove_all(dir);
}

} // namespace
