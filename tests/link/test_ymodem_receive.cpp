// TYModemRX against a scripted calculator on a pty: what it accepts and rejects, the limits,
// file and memory mode, Cancel, a line that disappears, and what is left on disk after each.
#include "test_ymodem_support.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kestrix {
namespace {

using namespace test;

const std::string d1 = Pattern(128, 1);
const std::string d2 = Pattern(1024, 2);
const std::string d3 = Pattern(128, 3);

std::string B(unsigned n, const std::string& data) {
    return Block('\x15', n, data);
}

struct ReceiveRow {
    const char* name;
    std::int32_t expectedSize;
    std::vector<PeerStep> script;
    bool succeeded;
    size_t errors;       // EventKind::Error events: one per rejected block, one more for a failure
    std::string content; // the file afterwards (when succeeded)
};

void PrintTo(const ReceiveRow& row, std::ostream* os) {
    *os << row.name;
}

std::vector<ReceiveRow> ReceiveTable() {
    const std::vector<PeerStep> end{Send(kEotB), Expect(kAckB)};
    auto join = [](std::initializer_list<std::vector<PeerStep>> parts) {
        std::vector<PeerStep> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    auto junk = [](int count) {
        std::vector<PeerStep> steps;
        for (int i = 0; i < count; ++i) {
            steps.push_back(Send("?"));
            steps.push_back(Expect(kNakB));
        }
        return steps;
    };
    std::string badSum = B(1, d1);
    badSum.back() = static_cast<char>(badSum.back() + 1);
    std::string badComplement = B(1, d1);
    badComplement[2] = static_cast<char>(badComplement[2] ^ 0x01);

    std::vector<ReceiveRow> rows;
    rows.push_back({"one_small_block", 128,
                    join({{Expect(kNakB), Send(B(1, d1)), Expect(kAckB)}, end}), true, 0, d1});
    rows.push_back(
        {"large_then_small", 1152,
         join({{Expect(kNakB), Send(B(1, d2)), Expect(kAckB), Send(B(2, d1)), Expect(kAckB)}, end}),
         true, 0, d2 + d1});
    rows.push_back({"expected_109_writes_109", 109,
                    join({{Expect(kNakB), Send(B(1, d1)), Expect(kAckB)}, end}), true, 0,
                    d1.substr(0, 109)});
    rows.push_back({"expected_beyond_the_data_writes_all", 5000,
                    join({{Expect(kNakB), Send(B(1, d1)), Expect(kAckB)}, end}), true, 0, d1});
    // The sender missed the ACK of block 1 and sends it again: acknowledged again, stored once.
    rows.push_back({"repeated_block_is_acknowledged_and_dropped", 256,
                    join({{Expect(kNakB), Send(B(1, d1)), Expect(kAckB), Send(B(1, d1)),
                           Expect(kAckB), Send(B(2, d3)), Expect(kAckB)},
                          end}),
                    true, 0, d1 + d3});
    // A repeat is the block already taken: the first copy is kept, whatever the second holds.
    rows.push_back({"repeat_with_other_data_keeps_the_first", 256,
                    join({{Expect(kNakB), Send(B(1, d1)), Expect(kAckB), Send(B(1, d3)),
                           Expect(kAckB), Send(B(2, d3)), Expect(kAckB)},
                          end}),
                    true, 0, d1 + d3});
    std::string badRepeat = B(1, d1);
    badRepeat.back() = static_cast<char>(badRepeat.back() + 1);
    rows.push_back({"damaged_repeat_is_refused", 256,
                    join({{Expect(kNakB), Send(B(1, d1)), Expect(kAckB), Send(badRepeat),
                           Expect(kNakB), Send(B(2, d3)), Expect(kAckB)},
                          end}),
                    true, 1, d1 + d3});
    // Before any block was taken there is nothing to repeat: block 0 first is refused.
    rows.push_back(
        {"block_zero_first_is_refused", 128,
         join({{Expect(kNakB), Send(B(0, d3)), Expect(kNakB), Send(B(1, d1)), Expect(kAckB)}, end}),
         true, 1, d1});
    std::vector<PeerStep> repeats{Expect(kNakB), Send(B(1, d1)), Expect(kAckB)};
    for (int i = 0; i < 10; ++i) {
        repeats.push_back(Send(B(1, d1)));
        repeats.push_back(Expect(kAckB));
    }
    rows.push_back({"ten_repeats_then_the_next_block", 256,
                    join({repeats, {Send(B(2, d3)), Expect(kAckB)}, end}), true, 0, d1 + d3});
    repeats.push_back(Send(B(1, d1)));
    repeats.push_back(Expect(kCan4));
    rows.push_back({"eleven_repeats_fail", 256, repeats, false, 1, ""});
    rows.push_back(
        {"bad_sum_is_asked_again", 128,
         join({{Expect(kNakB), Send(badSum), Expect(kNakB), Send(B(1, d1)), Expect(kAckB)}, end}),
         true, 1, d1});
    rows.push_back(
        {"bad_complement_is_asked_again", 128,
         join({{Expect(kNakB), Send(badComplement), Expect(kNakB), Send(B(1, d1)), Expect(kAckB)},
               end}),
         true, 1, d1});
    rows.push_back({"block_cut_short_is_asked_again", 128,
                    join({{Expect(kNakB), Send(B(1, d1).substr(0, 60)), Expect(kNakB, 5000),
                           Send(B(1, d1)), Expect(kAckB)},
                          end}),
                    true, 1, d1});
    rows.push_back({"five_unusable_header_bytes_then_a_block", 128,
                    join({{Expect(kNakB)}, junk(5), {Send(B(1, d1)), Expect(kAckB)}, end}), true, 0,
                    d1});
    rows.push_back({"six_unusable_header_bytes_fail", 128,
                    join({{Expect(kNakB)}, junk(6), {Expect(kCan4)}}), false, 1, ""});
    rows.push_back({"eot_first_leaves_an_empty_file",
                    1000,
                    {Expect(kNakB), Send(kEotB), Expect(kAckB)},
                    true,
                    0,
                    ""});
    rows.push_back({"can_fails",
                    256,
                    {Expect(kNakB), Send(B(1, d1)), Expect(kAckB), Send(kCanB), Expect(kCan4)},
                    false,
                    1,
                    ""});

    std::vector<PeerStep> many{Expect(kNakB)};
    std::string all;
    for (unsigned n = 1; n <= 257; ++n) {
        const std::string data = Pattern(128, n + 100);
        many.push_back(Send(B(n, data)));
        many.push_back(Expect(kAckB));
        all += data;
    }
    rows.push_back({"passes_block_256", 257 * 128, join({many, end}), true, 0, all});
    return rows;
}

class YModemReceive : public YModemTest, public testing::WithParamInterface<ReceiveRow> {};

TEST_P(YModemReceive, FileMode) {
    const ReceiveRow& row = GetParam();
    const std::string path = dir / "got.qv";
    peer.Run(row.script);
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, path, row.expectedSize));
    EXPECT_EQ(rx.view, StatusEnd::Finished);
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(EscapeBytes(peer.Leftover()), "");
    EXPECT_EQ(static_cast<bool>(rx.outcome), row.succeeded);
    const auto errors = OfKind(host.events, EventKind::Error);
    EXPECT_EQ(errors.size(), row.errors);
    for (const auto& e : errors)
        EXPECT_EQ(e.Text, kLineError);
    ExpectFinishedLast();
    if (row.succeeded) {
        EXPECT_EQ(dir.Names(), std::set<std::string>{"got.qv"});
        EXPECT_EQ(EscapeBytes(ReadFile(path)), EscapeBytes(row.content));
        const TransferEvent& done = host.events[host.events.size() - 2];
        EXPECT_EQ(done.Kind, EventKind::Status);
        EXPECT_TRUE(done.Text.starts_with("got.qv Received at ")) << done.Text;
        EXPECT_TRUE(done.Text.ends_with(" Kbyte/s")) << done.Text;
    } else {
        EXPECT_EQ(dir.Names(), std::set<std::string>{}); // no partial file, no temporary file
    }
    EXPECT_TRUE(rx.outcome.data.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, YModemReceive, testing::ValuesIn(ReceiveTable()),
                         [](const auto& info) { return std::string(info.param.name); });

// One fault on the line while a 24-block object (3072 bytes) comes in: the header lost (so the
// block number becomes the header: block 4's reads as EOT, block 24's as CAN), a header turned
// into EOT or CAN, a bit flipped or a byte dropped further in. Every case must end byte-exact
// after the damaged block was refused once; none may end early as a success.
struct LineFaultRow {
    const char* name;
    unsigned block; // the block that is damaged on its first sending
    size_t offset;  // where in the block as it goes on the line
    bool drop;      // drop the byte at offset; otherwise xor it with mask
    unsigned char mask;
};

void PrintTo(const LineFaultRow& row, std::ostream* os) {
    *os << row.name;
}

class YModemLineFault : public YModemTest, public testing::WithParamInterface<LineFaultRow> {};

TEST_P(YModemLineFault, EndsByteExactOrFailsNeverShort) {
    const LineFaultRow& row = GetParam();
    constexpr unsigned kBlocks = 24;
    std::string object;
    std::vector<PeerStep> script{Expect(kNakB)};
    for (unsigned n = 1; n <= kBlocks; ++n) {
        const std::string data = Pattern(128, n + 40);
        object += data;
        const std::string block = B(n, data);
        if (n == row.block) {
            std::string damaged = block;
            if (row.drop)
                damaged.erase(row.offset, 1);
            else
                damaged[row.offset] = static_cast<char>(damaged[row.offset] ^ row.mask);
            script.push_back(Send(damaged));
            script.push_back(Expect(kNakB, 6000));
        }
        script.push_back(Send(block));
        script.push_back(Expect(kAckB));
    }
    script.push_back(Send(kEotB));
    script.push_back(Expect(kAckB));
    const std::string path = dir / "got.qv";
    WriteFile(path, "old copy");
    peer.Run(script);
    ReceiveOptions options;
    options.requiredSize = static_cast<long long>(object.size());
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(
        port, path, static_cast<std::int32_t>(object.size()) + 1, options));
    EXPECT_EQ(peer.Finish(std::chrono::seconds(60)), "");
    ASSERT_TRUE(rx.outcome) << FailureText();
    EXPECT_EQ(ReadFile(path), object);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"got.qv"});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, YModemLineFault,
    testing::Values(LineFaultRow{"lost_header_block_4_reads_as_eot", 4, 0, true, 0},
                    LineFaultRow{"lost_header_block_24_reads_as_can", 24, 0, true, 0},
                    LineFaultRow{"lost_header_block_1_reads_as_soh", 1, 0, true, 0},
                    LineFaultRow{"header_turned_into_eot", 2, 0, false, 0x01 ^ 0x04},
                    LineFaultRow{"header_turned_into_can", 3, 0, false, 0x01 ^ 0x18},
                    LineFaultRow{"number_flipped", 5, 1, false, 0x10},
                    LineFaultRow{"complement_flipped", 6, 2, false, 0x01},
                    LineFaultRow{"data_bit_flipped", 7, 70, false, 0x80},
                    LineFaultRow{"data_byte_dropped", 8, 90, true, 0},
                    LineFaultRow{"sum_dropped", 9, 131, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the size is known, an end of transfer before it is a copy cut short: the old file stays.
// A sender that runs on more than a block past the expected size is cancelled.
TEST_F(YModemTest, ReceiveEndingShortOrRunningOnFailsAndKeepsTheOldFile) {
    const std::string path = dir / "got.qv";
    struct {
        const char* name;
        unsigned blocks; // sent before EOT (or before the cancel)
        std::string text;
    } cases[] = {
        {"short", 3, "Error (The copy was cut short: 384 of 1000 bytes arrived)"},
        {"runs_on", 20,
         "Error (The calculator kept sending past the end of the object (2048 bytes, at most "
         "2033 expected); the copy was cancelled)"},
    };
    for (const auto& c : cases) {
        host.events.clear();
        WriteFile(path, "old copy");
        std::vector<PeerStep> script{Expect(kNakB)};
        unsigned accepted = c.blocks;
        if (c.blocks == 20)
            accepted = 15; // (1009 + 1024) / 128
        for (unsigned n = 1; n <= accepted; ++n) {
            script.push_back(Send(B(n, Pattern(128, n))));
            script.push_back(Expect(kAckB));
        }
        if (c.blocks == 20)
            script.push_back(Send(B(accepted + 1, Pattern(128, accepted + 1))));
        else
            script.push_back(Send(kEotB));
        script.push_back(Expect(kCan4));
        peer.Run(script);
        ReceiveOptions options;
        options.requiredSize = 1000;
        const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, path, 1009, options));
        EXPECT_EQ(peer.Finish(), "") << c.name;
        EXPECT_FALSE(rx.outcome) << c.name;
        EXPECT_EQ(FailureText(), c.text) << c.name;
        EXPECT_EQ(ReadFile(path), "old copy") << c.name;
        EXPECT_EQ(dir.Names(), std::set<std::string>{"got.qv"}) << c.name;
    }
}

// An EOT counts only when the line stays quiet behind it, unless the whole object of a known size
// has arrived: then nothing but the end can follow, and it is acknowledged at once. Here a byte
// follows the EOT without a pause: only the whole object's EOT is taken as the end.
TEST_F(YModemTest, ReceiveAcknowledgesTheEotAfterAWholeObjectAtOnce) {
    const struct {
        const char* name;
        long long requiredSize; // 0: memory mode
        bool endsAtOnce;
    } cases[] = {
        {"whole_object", 1000, true},
        {"object_still_short", 2000, false},
        {"size_unknown", 0, false},
    };
    for (const auto& c : cases) {
        host.events.clear();
        std::vector<PeerStep> script{Expect(kNakB)};
        for (unsigned n = 1; n <= 8; ++n) {
            script.push_back(Send(B(n, Pattern(128, n))));
            script.push_back(Expect(kAckB));
        }
        script.push_back(Send(kEotB + std::string("x")));
        if (c.endsAtOnce) {
            script.push_back(Expect(kAckB));
        } else {
            // Noise: drained and refused; the sender's next EOT comes alone.
            script.push_back(Expect(kNakB));
            script.push_back(Send(kEotB));
            script.push_back(Expect(c.requiredSize > 1024 ? kCan4 : kAckB));
        }
        peer.Run(script);
        ReceiveOptions options;
        options.requiredSize = c.requiredSize;
        const std::string path = dir / "got.qv";
        const Ran rx = RunToEnd(std::make_unique<TYModemRX>(
            port, path,
            c.requiredSize ? static_cast<std::int32_t>(c.requiredSize) + 9 : kMemoryMode, options));
        EXPECT_EQ(peer.Finish(), "") << c.name;
        EXPECT_EQ(static_cast<bool>(rx.outcome), c.requiredSize <= 1024)
            << c.name << ": " << FailureText();
        // A refused EOT counts as a block that had to come again.
        EXPECT_EQ(rx.outcome.retriedBlocks, c.endsAtOnce ? 0 : 1) << c.name;
        fs::remove(path);
        DrainPort(port, 100, 0); // the byte behind an EOT taken at once
    }
}

// The stronger checks: 'C' asks for CRC-16/ARC, 'D' for CRC-16/KERMIT; a sender that ignores
// the request gets NAK after three tries and the blocks come with the sum.
TEST_F(YModemTest, ReceiveWithACrcOrFallingBackToTheSum) {
    const struct {
        const char* name;
        CheckMode asked;
        char start; // what the sender answers
        CheckMode used;
    } cases[] = {
        {"crc", kCheckTableCrc, 'C', kCheckTableCrc},
        {"kermit", kCheckNibbleCrc, 'D', kCheckNibbleCrc},
        {"crc_unanswered", kCheckTableCrc, '\x15', kCheckByteSum},
    };
    for (const auto& c : cases) {
        host.events.clear();
        const std::string path = dir / (std::string(c.name) + ".qv");
        std::vector<PeerStep> script;
        if (c.start == '\x15') {
            for (int i = 0; i < kCrcStartTries; ++i)
                script.push_back(Expect("C", 2500));
        }
        script.push_back(Expect(std::string(1, c.start), 2500));
        script.push_back(Send(Block(c.start, 1, d2)));
        script.push_back(Expect(kAckB));
        script.push_back(Send(Block(c.start, 2, d1)));
        script.push_back(Expect(kAckB));
        script.push_back(Send(kEotB));
        script.push_back(Expect(kAckB));
        peer.Run(script);
        ReceiveOptions options;
        options.check = c.asked;
        const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, path, 1152, options));
        EXPECT_EQ(peer.Finish(), "") << c.name;
        EXPECT_TRUE(rx.outcome) << c.name << ": " << FailureText();
        EXPECT_EQ(rx.outcome.mode, c.used) << c.name;
        EXPECT_EQ(ReadFile(path), d2 + d1) << c.name;
        EXPECT_TRUE(OfKind(host.events, EventKind::Error).empty()) << c.name;
    }
}

// Progress comes with every header, a repeat too: Position the bytes of the blocks accepted
// so far (a short block after a long one does not set it back), Max the expected size.
TEST_F(YModemTest, ReceiveProgressPerHeader) {
    peer.Run({Expect(kNakB), Send(B(1, d2)), Expect(kAckB), Send(B(1, d2)), Expect(kAckB),
              Send(B(2, d1)), Expect(kAckB), Send(kEotB), Expect(kAckB)});
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, dir / "p.qv", 5000));
    EXPECT_EQ(peer.Finish(), "");
    const auto progress = OfKind(host.events, EventKind::Progress);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0].Position, 0);
    EXPECT_EQ(progress[1].Position, 1024); // the repeat is read as the second block's header
    EXPECT_EQ(progress[2].Position, 1024);
    for (const auto& p : progress) {
        EXPECT_EQ(p.Max, 5000);
        EXPECT_TRUE(p.Text.starts_with(std::to_string(p.Position) + "/5000 bytes\r\n"));
    }
}

TEST_F(YModemTest, ReceiveMemoryModeKeepsPaddingAndTouchesNoFile) {
    peer.Run({Expect(kNakB), Send(B(1, d2)), Expect(kAckB), Send(B(2, d1)), Expect(kAckB),
              Send(kEotB), Expect(kAckB)});
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, dir / "calc/VAR", kMemoryMode));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(rx.outcome);
    EXPECT_EQ(EscapeBytes(rx.outcome.data), EscapeBytes(d2 + d1));
    EXPECT_TRUE(dir.Names().empty());
    const auto progress = OfKind(host.events, EventKind::Progress);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0].Max, 1024); // the total grows with every block
    EXPECT_EQ(progress[1].Max, 1152);
    EXPECT_EQ(progress[1].Position, 1024);
    EXPECT_TRUE(host.events[host.events.size() - 2].Text.starts_with("VAR Received at "));
}

TEST_F(YModemTest, ReceiveMemoryModeEotFirstIsEmptySuccess) {
    peer.Run({Expect(kNakB), Send(kEotB), Expect(kAckB)});
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, "VAR", kMemoryMode));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(rx.outcome);
    EXPECT_TRUE(rx.outcome.data.empty());
    EXPECT_EQ(host.events[host.events.size() - 2].Text, "VAR Received at 0.0 Kbyte/s");
    ExpectFinishedLast();
}

TEST_F(YModemTest, ReceiveMemoryModeFailureKeepsTheAcceptedBlocks) {
    peer.Run({Expect(kNakB), Send(B(1, d1)), Expect(kAckB), Send(kCanB), Expect(kCan4)});
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, "VAR", kMemoryMode));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_FALSE(rx.outcome);
    EXPECT_EQ(EscapeBytes(rx.outcome.data), EscapeBytes(d1));
    EXPECT_EQ(FailureText(), kLineError);
}

// A successful receive replaces an existing file and keeps its permissions.
TEST_F(YModemTest, ReceiveReplacesAnExistingFile) {
    const std::string path = dir / "got.qv";
    WriteFile(path, "old contents");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    peer.Run({Expect(kNakB), Send(B(1, d1)), Expect(kAckB), Send(kEotB), Expect(kAckB)});
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, path, 128));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(rx.outcome);
    EXPECT_EQ(EscapeBytes(ReadFile(path)), EscapeBytes(d1));
    EXPECT_EQ(dir.Names(), std::set<std::string>{"got.qv"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

struct CancelRow {
    const char* name;
    bool existing;
};

void PrintTo(const CancelRow& row, std::ostream* os) {
    *os << row.name;
}

class YModemReceiveCancel : public YModemTest, public testing::WithParamInterface<CancelRow> {};

// The rest of block 1 arrives after the user pressed Cancel; the receiver acknowledges it and
// then sees the stop request before the next header.
TEST_P(YModemReceiveCancel, SendsFourCansAndLeavesNoPartialFile) {
    const std::string path = dir / "got.qv";
    if (GetParam().existing)
        WriteFile(path, "precious");
    const std::string b1 = B(1, d1);
    peer.Run({Expect(kNakB), Send(b1.substr(0, 1)), Delay(300), Send(b1.substr(1)), Expect(kAckB),
              Expect(kCan4)});
    host.cancelAfterEvents = 1; // the progress of block 1
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, path, 1000));
    EXPECT_EQ(rx.view, StatusEnd::Cancelled);
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(EscapeBytes(peer.Leftover()), "");
    EXPECT_FALSE(rx.outcome);
    EXPECT_EQ(FailureText(), kLineError);
    ExpectFinishedLast();
    if (GetParam().existing) {
        EXPECT_EQ(dir.Names(), std::set<std::string>{"got.qv"});
        EXPECT_EQ(ReadFile(path), "precious");
    } else {
        EXPECT_TRUE(dir.Names().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, YModemReceiveCancel,
                         testing::Values(CancelRow{"new_file", false},
                                         CancelRow{"existing_file", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(YModemTest, ReceiveFromAVanishedPeerEndsWithTheConnectionError) {
    const std::string path = dir / "got.qv";
    WriteFile(path, "precious");
    peer.Run({Expect(kNakB), Send(B(1, d1)), Expect(kAckB), Vanish()});
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, path, 1000));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_FALSE(rx.outcome);
    EXPECT_EQ(FailureText(), kLineError);
    EXPECT_EQ(OfKind(host.events, EventKind::Error).size(), 1u);
    ExpectFinishedLast();
    EXPECT_EQ(ReadFile(path), "precious");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"got.qv"});
}

TEST_F(YModemTest, ReceiveIntoAMissingFolderNamesThePathAndTheCode) {
    const std::string path = dir / "no/such/folder/got.qv";
    peer.Run({Expect(kCan4)});
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, path, 1000));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(EscapeBytes(peer.Leftover()), ""); // no start request before the file was open
    EXPECT_FALSE(rx.outcome);
    EXPECT_EQ(FailureText(), "Error (Unable to open file " + path + " 2)");
    ASSERT_EQ(host.events.size(), 2u);
    ExpectFinishedLast();
    EXPECT_TRUE(dir.Names().empty());
}

TEST_F(YModemTest, ReceiveOntoAFolderIsRefused) {
    const std::string path = dir / "sub";
    ASSERT_TRUE(fs::create_directory(path));
    peer.Run({Expect(kCan4)});
    const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, path, 1000));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(FailureText(), "Error (Unable to open file " + path + " 21)");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"sub"});
    EXPECT_TRUE(fs::is_empty(path));
}

// The file size limit of the process stands in for a full disk: the write fails part-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(YModemTest, ReceiveWriteFailureEndsTheTransferAndKeepsTheOldFile) {
    const std::string path = dir / "got.qv";
    WriteFile(path, "precious");
    peer.Run({Expect(kNakB), Send(B(1, d2)), Expect(kCan4)});
    {
        FileSizeLimit limit(100);
        const Ran rx = RunToEnd(std::make_unique<TYModemRX>(port, path, 5000));
        EXPECT_FALSE(rx.outcome);
    }
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(EscapeBytes(peer.Leftover()), "");
    EXPECT_EQ(FailureText(),
              "Error (Cannot write to file " + path + " " + std::to_string(EFBIG) + ")");
    ExpectFinishedLast();
    EXPECT_EQ(ReadFile(path), "precious");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"got.qv"});
}

} // namespace
} // namespace kestrix
