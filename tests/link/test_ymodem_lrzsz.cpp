// The block threads against lrzsz's sx and rx, an independent XModem implementation, in 8-bit
// sum mode (lrzsz's CRC mode is CRC-16/XMODEM, which the calculator does not use). socat gives
// them a pty of their own and talks to them through pipes, so that rx's flush on exit cannot
// swallow its last ACK.
#include "WaitFor.h"
#include "test_ymodem_support.h"

#include <csignal>
#include <sys/wait.h>

namespace kestrix {
namespace {

using namespace test;

bool Installed(const char* path) {
    return ::access(path, X_OK) == 0;
}

// socat running one lrzsz command in folder `cwd`, behind a pty whose slave is linked at
// `link`. (rx refuses paths that leave its working folder.)
class LrzszPeer {
public:
    LrzszPeer(const fs::path& cwd, const std::string& link, const std::string& command)
        : link_(link) {
        const std::string pty = "PTY,raw,echo=0,link=" + link;
        const std::string exec = "EXEC:" + command + ",pipes";
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(cwd.c_str()) != 0)
                ::_exit(126);
            ::execl("/usr/bin/socat", "socat", pty.c_str(), exec.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~LrzszPeer() {
        if (pid_ > 0 && !Wait(std::chrono::seconds(5))) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Waits until socat has made the pty.
    bool Ready() const {
        return test::WaitFor([&] { return fs::exists(link_); }, std::chrono::seconds(5));
    }

    // Waits for socat (and so the lrzsz command) to end; true when it did.
    bool Wait(std::chrono::milliseconds timeout) {
        if (pid_ > 0 &&
            !test::WaitFor([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, timeout))
            return false;
        pid_ = -1;
        return true;
    }

private:
    std::string link_;
    pid_t pid_ = -1;
};

class YModemLrzsz : public testing::Test {
protected:
    void SetUp() override {
        if (!Installed("/usr/bin/socat") || !Installed("/usr/bin/sx") || !Installed("/usr/bin/rx"))
            GTEST_SKIP() << "socat and lrzsz are needed";
    }

    Ran RunToEnd(std::unique_ptr<BlockJob> job) { return RunUnderStatus(host, std::move(job)); }

    FakeHost host;
    TempFolder dir;
};

struct SendRow {
    const char* name;
    size_t size;
    bool small;
};

void PrintTo(const SendRow& row, std::ostream* os) {
    *os << row.name;
}

class YModemToRx : public YModemLrzsz, public testing::WithParamInterface<SendRow> {};

TEST_P(YModemToRx, FileArrivesWithOurPadding) {
    const SendRow& row = GetParam();
    const std::string file = Pattern(row.size, 42);
    const std::string path = dir / "prog.qv";
    WriteFile(path, file);
    const std::string out = dir / "out";
    LrzszPeer rx(dir.Path(), dir / "port", "rx -b -q out");
    ASSERT_TRUE(rx.Ready());
    OwnedPort port = OpenComPort(dir / "port", 9600);
    {
        const Ran tx = RunToEnd(std::make_unique<TYModemTX>(port.get(), path, row.small));
        EXPECT_TRUE(tx.outcome);
    }
    port.reset();
    EXPECT_TRUE(rx.Wait(std::chrono::seconds(5)));

    EXPECT_TRUE(OfKind(host.events, EventKind::Error).empty());
    // rx keeps whole blocks: the file, then the padding of the last block as we sent it.
    std::string padded;
    for (const auto& block : BlockData(file, row.small))
        padded += block;
    const std::string got = ReadFile(out);
    ASSERT_GE(got.size(), file.size());
    EXPECT_EQ(EscapeBytes(got.substr(0, file.size())), EscapeBytes(file));
    EXPECT_LT(got.size() - file.size(), 128u);
    EXPECT_EQ(EscapeBytes(got), EscapeBytes(padded));
}

INSTANTIATE_TEST_SUITE_P(Rows, YModemToRx,
                         testing::Values(SendRow{"small_blocks", 1000, true},
                                         SendRow{"large_blocks", 5000, false},
                                         SendRow{"large_blocks_exact", 3072, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReceiveRow {
    const char* name;
    size_t size;
    const char* options; // sx's
    bool memory;
};

void PrintTo(const ReceiveRow& row, std::ostream* os) {
    *os << row.name;
}

class YModemFromSx : public YModemLrzsz, public testing::WithParamInterface<ReceiveRow> {};

TEST_P(YModemFromSx, FileArrivesByteExact) {
    const ReceiveRow& row = GetParam();
    const std::string file = Pattern(row.size, 43);
    const std::string source = dir / "source.bin";
    WriteFile(source, file);
    const std::string path = dir / "got.qv";
    LrzszPeer sx(dir.Path(), dir / "port", std::string("sx -b -q ") + row.options + "source.bin");
    ASSERT_TRUE(sx.Ready());
    OwnedPort port = OpenComPort(dir / "port", 9600);
    const std::int32_t expected = row.memory ? kMemoryMode : static_cast<std::int32_t>(row.size);
    std::string data;
    {
        const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port.get(), path, expected));
        EXPECT_TRUE(rx.outcome);
        data = rx.outcome.data;
    }
    port.reset();
    EXPECT_TRUE(sx.Wait(std::chrono::seconds(5)));

    EXPECT_TRUE(OfKind(host.events, EventKind::Error).empty());
    if (row.memory) {
        // Whole blocks: the file, then sx's padding (0x1A) up to the block.
        EXPECT_FALSE(fs::exists(path));
        ASSERT_GE(data.size(), file.size());
        EXPECT_EQ(EscapeBytes(data.substr(0, file.size())), EscapeBytes(file));
        EXPECT_LT(data.size() - file.size(), 1024u);
        EXPECT_EQ(data.substr(file.size()), std::string(data.size() - file.size(), '\x1A'));
    } else {
        EXPECT_EQ(EscapeBytes(ReadFile(path)), EscapeBytes(file));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, YModemFromSx,
                         testing::Values(ReceiveRow{"small_blocks", 1000, "", false},
                                         ReceiveRow{"large_blocks", 5000, "-k ", false},
                                         ReceiveRow{"memory_mode", 3000, "-k ", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrix
