// kestrix-cli's reports for scripts: the port list with what keeps a port from opening, and
// what an object file holds.
#include "Children.h"
#include "CliRun.h"
#include "PtyPeer.h"
#include "Qvsim.h"
#include "TempFolder.h"
#include "WaitFor.h"

#include "cli/CommandArgs.h"
#include "cli/Reports.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <memory>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::PtyPeer;
using test::Qvsim;
using test::TempFolder;

// Four ports take one run each way: a usable simulator, a pseudo-terminal with a lock file, a path
// that does not exist and a plain file. The text report is compared whole, so a usable port must
// show its bare name and the others their reason in brackets. A port that cannot be opened is a
// finding, not a failure: the status stays 0.
TEST(CliPorts, MarksThePortsThatCannotBeOpenedAndSaysWhyInTextAndJson) {
    TempFolder config, locks;
    Qvsim sim;
    PtyPeer locked;
    test::Sleeper sleeper;
    // The lock has to name a process that is alive while the tool looks, which is why a real child
    // holds it and its number is read before the lock file is written.
    const int holder = sleeper.Pid();
    // The lock file is named after the resolved device, not after the path given to the tool: a
    // device ending in /7 gets LCK..7.
    const std::string device = fs::canonical(locked.SlavePath()).string();
    StringToFile(std::to_string(holder) + "\n",
                 locks / ("LCK.." + fs::path(device).filename().string()));
    // A regular file named as a port is no serial line, whatever its permissions say.
    const std::string plain = (fs::path(config.Path()) / "plain").string();
    StringToFile("not a device", plain);
    // The port list is one string with colons between the paths.
    const std::string ports =
        sim.Port() + ":" + locked.SlavePath() + ":/nonexistent/ttyQ9:" + plain;
    // Points the tool at the temporary lock folder, so locks on the machine running the test play
    // no part.
    const std::vector<std::string> env = {"KESTRIX_LOCK_DIR=" + locks.Path()};

    CliResult r = test::RunCli({"ports"}, ports, config.Path(), env);
    EXPECT_EQ(r.status, 0) << r.err;
    // The kernel ends comm with a newline, so the last character is cut off wherever this name
    // goes into an expected string.
    const std::string holderName = FileToString("/proc/" + std::to_string(holder) + "/comm");
    const std::string inUse = "in use by process " + std::to_string(holder) + " (" +
                              holderName.substr(0, holderName.size() - 1) + ")";
    std::vector<std::string> lines = {sim.Port(), locked.SlavePath() + "  [" + inUse + "]",
                                      "/nonexistent/ttyQ9  [no such device]",
                                      plain + "  [not a serial device]"};
    // The simulator's and the pseudo-terminal's paths are known only at run time, so the expected
    // order is worked out here, ignoring case as the report does.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    std::string expected;
    for (const auto& line : lines)
        expected += line + "\n";
    EXPECT_EQ(r.out, expected);

    r = test::RunCli({"ports", "--json"}, sim.Port() + ":" + locked.SlavePath(), config.Path(),
                     env);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string simJson = "{\"name\": \"" + sim.Port() + "\", \"device\": \"" +
                                fs::canonical(sim.Port()).string() +
                                "\", \"by_id\": null, \"usb\": null, \"usable\": true, "
                                "\"problem\": null, \"holder\": null}";
    const std::string lockedJson =
        "{\"name\": \"" + locked.SlavePath() + "\", \"device\": \"" + device +
        "\", \"by_id\": null, \"usb\": null, \"usable\": false, \"problem\": \"in use\", "
        "\"holder\": {\"pid\": " +
        std::to_string(holder) + ", \"name\": \"" + holderName.substr(0, holderName.size() - 1) +
        "\"}}";
    // The array follows the same caseless order, so the two expected objects swap places according
    // to the paths this run was given.
    const bool simFirst = strcasecmp(sim.Port().c_str(), locked.SlavePath().c_str()) < 0;
    EXPECT_EQ(r.out, "[" + (simFirst ? simJson : lockedJson) + ",\n " +
                         (simFirst ? lockedJson : simJson) + "]\n");
    r = test::RunCli({"ports", "--json"}, plain, config.Path(), env);
    EXPECT_NE(r.out.find("\"usable\": false, \"problem\": \"not serial\""), std::string::npos)
        << r.out;
    // Stopping the child must come after the runs that expect "in use". The lock file stays in
    // place, still holding the old process number.
    sleeper.Stop();

    // The holder has gone: its lock is stale and the port is usable again.
    r = test::RunCli({"ports"}, locked.SlavePath(), config.Path(), env);
    EXPECT_EQ(r.out, locked.SlavePath() + "\n");
    // A surplus argument is a usage error and gives status 2, as does show without a FILE, while a
    // file that cannot be shown gives 1.
    r = test::RunCli({"ports", "extra"}, "", config.Path());
    EXPECT_EQ(r.status, 2);
}

// The lines a running tool has written so far, read without waiting.
class OutputLines {
public:
    // Adds O_NONBLOCK to the flags already set. Without it, read would block on an empty pipe and
    // the time limit in WaitFor could not take effect.
    explicit OutputLines(int fd)
        : fd_(fd) {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    // Waits until every one of `lines` has come, in any order, after the lines found before
    // (true).
    bool WaitFor(const std::vector<std::string>& lines) {
        // The condition may run many times before it holds. Text read on a failed try is kept in
        // text_, and from_ stays put, so the next try looks at the same stretch again with more
        // behind it.
        return test::WaitFor(
            [&] {
                char buf[4096];
                // The loop stops at 0 (end of output) as well as at -1 (nothing there yet). Either
                // way the lines are then looked for in what has been gathered.
                for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
                    text_.append(buf, static_cast<size_t>(n));
                size_t end = from_;
                for (const std::string& line : lines) {
                    // The newline put in front lets the very first line match as a whole line, and
                    // it makes `at` the line's own offset in text_. With text_ "ab\ncd\n", "ab" is
                    // found at 0 and ends at 0 + 2 + 1 = 3; searching from 3 then finds "cd",
                    // because position 3 of the prefixed text is the newline before it.
                    const size_t at = ("\n" + text_).find("\n" + line + "\n", from_);
                    if (at == std::string::npos)
                        return false;
                    // The lines may come in any order, so the end is that of the furthest one.
                    // Other output lying before it is passed over for good.
                    end = std::max(end, at + line.size() + 1);
                }
                from_ = end;
                return true;
            },
            std::chrono::seconds(10));
    }
    // Holds everything read so far, matched or not, for the failure messages.
    const std::string& Text() const { return text_; }

private:
    int fd_;
    std::string text_;
    // Offset in text_ just past the last line found: 0, or right after a newline.
    size_t from_ = 0;
};

// ports --watch: the ports there at the start, then a line for each port that comes or goes:
// a link made and removed in a folder of ports, a simulator stopped on a path listed by itself.
TEST(CliPorts, WatchPrintsAPortThatComesOrGoes) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        TempFolder config, folder;
        PtyPeer first, second;
        // Held by pointer so that the simulator can be ended in the middle of the test.
        auto sim = std::make_unique<Qvsim>();
        // Resolved while the simulator runs: its link is gone by the time the "removed" line needs
        // the device.
        const std::string simDevice = fs::canonical(sim->Port()).string();
        fs::create_symlink(first.SlavePath(), folder / "a");
        std::vector<std::string> args = {"ports", "--watch"};
        if (json)
            args.push_back("--json");
        auto running = test::StartCli(args, folder.Path() + ":" + sim->Port(), config.Path());
        OutputLines out(running.outFd);
        // Builds the line expected for an event. In JSON, "removed" ends after the device, while
        // "present" and "added" go on with the fields that describe a usable port.
        auto line = [&](const char* event, const std::string& name, const std::string& device) {
            if (!json)
                return std::string(event) + " " + name + " (" + device + ")";
            return std::string("{\"event\": \"") + event + "\", \"name\": \"" + name +
                   "\", \"device\": \"" + device + "\"" +
                   (std::string(event) == "removed" ? "}"
                                                    : ", \"by_id\": null, \"usb\": null, "
                                                      "\"usable\": true, \"problem\": null, "
                                                      "\"holder\": null}");
        };
        const std::string a = folder / "a", b = folder / "b";
        const std::string firstDevice = fs::canonical(first.SlavePath()).string();
        const std::string secondDevice = fs::canonical(second.SlavePath()).string();
        // The start: the ports as `ports` shows them (the watch is set up before they are read).
        ASSERT_TRUE(out.WaitFor({json ? line("present", a, firstDevice) : a,
                                 json ? line("present", sim->Port(), simDevice) : sim->Port()}))
            << out.Text();

        fs::create_symlink(second.SlavePath(), b);
        EXPECT_TRUE(out.WaitFor({line("added", b, secondDevice)})) << out.Text();
        // Only the link goes; the pseudo-terminal stays open. The line must still name the device
        // the link led to, though it can no longer be resolved.
        fs::remove(a);
        EXPECT_TRUE(out.WaitFor({line("removed", a, firstDevice)})) << out.Text();
        // Copied first, since reset destroys the object that holds the name.
        const std::string simPort = sim->Port();
        sim.reset(); // its link goes with it
        EXPECT_TRUE(out.WaitFor({line("removed", simPort, simDevice)})) << out.Text();
        ::kill(running.pid, SIGINT);
        // An interrupt is the normal way to end a watch, hence status 0 and nothing on the error
        // output.
        const CliResult r = test::WaitCli(running);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliPorts, MarksADeviceThatRefusesTheUser) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to hand the device to a group and drop privileges";
    // getgrnam returns null for an unknown group. The name matters because the expected message
    // quotes it.
    const group* dialout = ::getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no dialout group";
    TempFolder config;
    PtyPeer peer;
    // Owner root, group dialout and mode 0660 leave other users no access at all.
    ASSERT_EQ(::chown(peer.SlavePath().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(peer.SlavePath().c_str(), 0660), 0);
    ::chmod(config.Path().c_str(), 0777);
    // The tool has to run without root's rights here, as root may open the device whatever its
    // mode. The config folder was opened to everyone above so that the other user can work in it.
    const CliResult r = test::RunCli({"ports"}, peer.SlavePath(), config.Path(), {}, 65534);
    EXPECT_EQ(r.out, peer.SlavePath() +
                         "  [permission denied (the device belongs to the group 'dialout')]\n");
}

// Object files written byte by byte: the header, then the object's nibbles, low nibble first.
class CliShow : public testing::Test {
protected:
    // Returns the full path, ready to be used as an argument. The data may contain zero bytes, so
    // callers build it with an explicit length; a bare literal would end at the first zero.
    std::string Write(const std::string& name, const std::string& data) {
        StringToFile(data, work / name);
        return work / name;
    }
    // GoogleTest makes a new fixture object for each test, so no files carry over from one to the
    // next.
    TempFolder config, work;
};

// The value in the calculator's notation; in JSON its tree under "value" (test_cli_values.cpp has
// every type).
TEST_F(CliShow, FamilyTypeTrueSizeAndValueAsTextAndJson) {
    // "Buy": prologue 02A2C, length 5 + 6 = 11 (0x0000B), then B u y; two bytes of padding.
    const std::string note =
        Write("NOTE.qv", std::string("QVQVT2-R\x2C\x2A\xB0\x00\x00\x42\x75\x79\x00\x00", 18));
    // 42: prologue 02933, exponent 001, mantissa 4.2, sign 0.
    const std::string x =
        Write("X.qv", std::string("QVQVT1-R\x33\x29\x10\x00\x00\x00\x00\x00\x00\x42\x00", 19));
    // A program: prologue 02D9D and the end marker 0312B.
    const std::string prog = Write("P.qv", std::string("QVQVT1-R\x9D\x2D\xB0\x12\x03", 13));

    // Sizes count the 8 header bytes plus the object's nibbles rounded up to whole bytes. The
    // string has 5 + 11 = 16 nibbles, so 8 + 8 = 16 bytes in a file of 18. The real has 5 + 3 + 12
    // + 1 = 21, so 8 + 11 = 19.
    CliResult r = test::RunCli({"show", note, x, prog}, "", config.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, note +
                         "\n  family: T2\n  type: string (prologue 0x02A2C)\n  size: 16 bytes "
                         "(the file holds 18)\n  value: \"Buy\"\n\n" +
                         x +
                         "\n  family: T1\n  type: real number (prologue 0x02933)\n  size: 19 "
                         "bytes (the file holds 19)\n  value: 42.\n\n" +
                         prog +
                         "\n  family: T1\n  type: program (prologue 0x02D9D)\n  size: 13 "
                         "bytes (the file holds 13)\n  value: « »\n");

    // With several files, JSON output is one object to a line and not an array, while the text
    // form puts an empty line between reports.
    r = test::RunCli({"show", "--json", note, x}, "", config.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"file\": \"" + note +
                         "\", \"family\": \"T2\", \"type\": \"string\", \"prologue\": "
                         "\"0x02A2C\", \"size\": 16, \"file_size\": 18, \"walk\": \"Complete\", "
                         "\"value\": {\"type\": \"string\", \"value\": \"Buy\"}}\n{\"file\": \"" +
                         x +
                         "\", \"family\": \"T1\", \"type\": \"real number\", \"prologue\": "
                         "\"0x02933\", \"size\": 19, \"file_size\": 19, \"walk\": \"Complete\", "
                         "\"value\": {\"type\": \"real number\", \"value\": 42}}\n");
}

TEST_F(CliShow, WhatIsNotAWholeObjectFileFailsWithAReason) {
    const std::string text = Write("notes.txt", "hello, world\n");
    // The header and four bytes: the prologue is complete, so the type is still known, but the
    // digits are missing.
    const std::string cut =
        Write("CUT.qv", std::string("QVQVT1-R\x33\x29\x10\x00", 12)); // a real cut short
    // `out` must match exactly, `err` need only occur in the message. A file without the header
    // prints nothing, whereas a cut object is reported as far as it can be read and still fails.
    // Its offset counts nibbles from the start of the file: 8 header bytes are 16 nibbles, so 16
    // is where the object begins.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"show", text}, 1, "", "not an object file"},
        {{"show", cut},
         1,
         cut + "\n  family: T1\n  type: real number (prologue 0x02933)\n  size: unknown (the "
               "object runs past the end of the file)\n  value: <damaged at nibble 16: it runs "
               "past the end of the data>\n",
         "damaged or cut short"},
        {{"show", "--json", cut},
         1,
         "{\"file\": \"" + cut +
             "\", \"family\": \"T1\", \"type\": \"real number\", \"prologue\": \"0x02933\", "
             "\"size\": null, \"file_size\": 12, \"walk\": \"Truncated\", \"value\": {\"type\": "
             "\"damaged\", \"why\": \"it runs past the end of the data\", \"offset\": 16}}\n",
         "damaged or cut short"},
        {{"show", work / "missing.qv"}, 1, "", "missing.qv"},
        {{"show"}, 2, "", "show needs at least one FILE"},
    };
    for (const Case& c : cases) {
        const CliResult r = test::RunCli(c.args, "", config.Path());
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// Text that is a number by JSON's grammar passes through unchanged, apart from white space around
// it. What C would accept but JSON does not, such as 007, "1." or ".5", becomes null, so the
// output stays valid JSON.
TEST(JsonNumber, NumbersAsTheyAreAndNullForTheRest) {
    const std::pair<const char*, const char*> cases[] = {
        {"126934", "126934"},   {" 126934\r\n", "126934"},
        {"-1.5E-7", "-1.5E-7"}, {"0", "0"},
        {"0.25", "0.25"},       {"", "null"},
        {"12abc", "null"},      {"007", "null"},
        {"1.", "null"},         {".5", "null"},
        {"1e", "null"},         {"NaN", "null"},
    };
    for (const auto& [text, json] : cases)
        EXPECT_EQ(cli::JsonNumber(text), json) << text;
}

TEST(Quoted, EachStyleEscapesTheBytesItMust) {
    using cli::Quoting;
    const struct {
        std::string text;
        std::string utf8, eightBit, terminal;
    } cases[] = {
        {"", "\"\"", "\"\"", "\"\""},
        {"A b~", "\"A b~\"", "\"A b~\"", "\"A b~\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\""},
        {"C:\\X", "\"C:\\\\X\"", "\"C:\\\\X\"", "\"C:\\\\X\""},
        {std::string("\0\n\x1F", 3), "\"\\u0000\\u000a\\u001f\"", "\"\\u0000\\u000a\\u001f\"",
         "\"\\x00\\x0A\\x1F\""},
        {"\x7F", "\"\\u007f\"", "\"\\u007f\"", "\"\\x7F\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\"", "\"caf\\u00c3\\u00a9\"", "\"caf\\xC3\\xA9\""},
        {"\x80\xFF", "\"\x80\xFF\"", "\"\\u0080\\u00ff\"", "\"\\x80\\xFF\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::Quoted(c.text, Quoting::JsonUtf8), c.utf8) << c.utf8;
        // Json must give the same result as Quoted with JsonUtf8, so both are held to one expected
        // string.
        EXPECT_EQ(cli::Json(c.text), c.utf8) << c.utf8;
        EXPECT_EQ(cli::Quoted(c.text, Quoting::Json8Bit), c.eightBit) << c.eightBit;
        EXPECT_EQ(cli::Quoted(c.text, Quoting::Terminal), c.terminal) << c.terminal;
    }
}

} // namespace
} // namespace kestrix
