// TYModemTX against a scripted calculator on a pty: the blocks of files of every shape in each
// check mode, the answers that cost or do not cost a retry, the limits, Cancel and a line that
// disappears.
#include "test_ymodem_support.h"

namespace kestrix {
namespace {

using namespace test;

// Each row pairs a file size and a check mode with block headers worked out by hand, so the test
// can hold BlockData() itself to an expectation that does not come from it.
struct SequenceRow {
    const char* name;
    size_t size;
    bool small;
    // The byte the peer sends to ask for the file. The same byte selects the check in Block(): NAK
    // for a one-byte sum, C for a CRC with its low byte first, anything else for a CRC with its
    // high byte first.
    char start;
    std::string headers; // S: SOH block, X: STX block
};

void PrintTo(const SequenceRow& row, std::ostream* os) {
    *os << row.name;
}

std::vector<SequenceRow> SequenceRows() {
    // The sizes sit around the switch from 1024-byte to 128-byte blocks. 1000 is below 1024, so it
    // takes eight small blocks; 1025 leaves one byte for a small block; 3000 is two large blocks
    // with 952 bytes left, which fill seven small blocks and 56 bytes of an eighth.
    const std::pair<size_t, std::string> shapes[] = {
        {0, ""}, {100, "S"}, {1000, "SSSSSSSS"}, {1024, "X"}, {1025, "XS"}, {3000, "XXSSSSSSSS"},
    };
    const std::pair<char, std::string> modes[] = {{'\x15', "sum"}, {'C', "crc"}, {'D', "nibble"}};
    std::vector<SequenceRow> rows;
    static std::vector<std::string> names; // keeps the row names alive
    // The rows keep pointers from c_str(), and a short string may hold its characters inside
    // itself, so a vector that grew would leave earlier rows dangling. Six sizes times three modes
    // give 18 names; a table with more than 32 needs a larger reserve.
    names.reserve(32);
    for (const auto& [size, headers] : shapes)
        for (const auto& [start, mode] : modes) {
            names.push_back("size_" + std::to_string(size) + "_" + mode);
            rows.push_back({names.back().c_str(), size, false, start, headers});
        }
    // 3000 / 128 rounded up is 24: with small set, the size that gave two large blocks above uses
    // none.
    rows.push_back({"small_blocks_3000_crc", 3000, true, 'C', std::string(24, 'S')});
    // 32901 bytes make 257 full blocks and one holding five bytes, so the one-byte block number
    // wraps from 255 to 0. The size is also past 10000, which moves the progress text to Kbytes.
    rows.push_back({"passes_block_256", 257 * 128 + 5, true, '\x15', std::string(258, 'S')});
    return rows;
}

class YModemSendSequence : public YModemTest, public testing::WithParamInterface<SequenceRow> {};

TEST_P(YModemSendSequence, BlocksOnTheLine) {
    const SequenceRow& row = GetParam();
    const std::string file = Pattern(row.size, static_cast<unsigned>(row.size));
    const std::string path = dir / "prog.qv";
    WriteFile(path, file);

    const std::vector<std::string> blocks = BlockData(file, row.small);
    std::string headers;
    for (const auto& b : blocks)
        headers += b.size() == 128 ? 'S' : 'X';
    // Compared before the script is built from the same blocks; with wrong blocks the peer would
    // wait for the wrong bytes and the cause would be hard to see.
    ASSERT_EQ(headers, row.headers);

    std::vector<PeerStep> script{Send(std::string(1, row.start))};
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Block numbers start at 1, not 0, and Block() reduces them modulo 256.
        script.push_back(Expect(Block(row.start, static_cast<unsigned>(i + 1), blocks[i])));
        script.push_back(Send(kAckB));
    }
    script.push_back(Expect(kEotB));
    script.push_back(Send(kAckB));
    peer.Run(script);

    const Ran tx = RunToEnd(std::make_unique<TYModemTX>(port, path, row.small));
    EXPECT_EQ(tx.view, StatusEnd::Finished);
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(tx.outcome);
    // Finish() answers for the steps of the script; this line catches bytes sent beyond them, such
    // as a second EOT.
    EXPECT_EQ(EscapeBytes(peer.Leftover()), "");

    const auto& events = host.events;
    // Besides one progress event per block there are the "Connecting ..." and "Copying" events,
    // the closing "sent at" status and Finished. An empty file therefore gives exactly four.
    ASSERT_EQ(events.size(), blocks.size() + 4);
    EXPECT_EQ(events[0], (TransferEvent{"Connecting ...", EventKind::Status}));
    EXPECT_EQ(events[1], (TransferEvent{"Copying " + path, EventKind::Status}));
    long long position = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TransferEvent& e = events[2 + i];
        EXPECT_EQ(e.Kind, EventKind::Progress);
        // Progress carries the offset at which a block starts, so the 1025-byte file reports 0 and
        // then 1024, not 1025.
        EXPECT_EQ(e.Position, position);
        EXPECT_EQ(e.Max, static_cast<long long>(row.size));
        // Integer division truncates: 32901 bytes show as 32 Kbytes, and the first eight small
        // blocks, at offsets 0 to 896, show position 0.
        const std::string lead =
            row.size < 10000 ? std::to_string(position) + "/" + std::to_string(row.size) + " bytes"
                             : std::to_string(position / 1024) + "/" +
                                   std::to_string(row.size / 1024) + " Kbytes";
        EXPECT_EQ(e.Text.substr(0, lead.size()), lead);
        position += static_cast<long long>(blocks[i].size());
    }
    // Finished comes last, so the summary is second to last. The speed varies from run to run,
    // hence only the text around it is compared, except for an empty file, where it has to be 0.0.
    const TransferEvent& done = events[events.size() - 2];
    EXPECT_EQ(done.Kind, EventKind::Status);
    EXPECT_TRUE(done.Text.starts_with("prog.qv sent at ")) << done.Text;
    EXPECT_TRUE(done.Text.ends_with(" Kbyte/s")) << done.Text;
    if (row.size == 0) {
        EXPECT_EQ(done.Text, "prog.qv sent at 0.0 Kbyte/s");
    }
    ExpectFinishedLast();

    if (blocks.size() >= 256) {
        // The 256th block goes out as number 0 with complement 255.
        const std::string got = peer.Received();
        // In sum mode a small block takes 132 bytes: header, number, complement, 128 of data and
        // the sum. 255 blocks come before this one, so it starts at byte 33660.
        const size_t at = 255 * 132;
        ASSERT_GT(got.size(), at + 2);
        EXPECT_EQ(static_cast<unsigned char>(got[at + 1]), 0);
        EXPECT_EQ(static_cast<unsigned char>(got[at + 2]), 255);
    }
}

// The row names become part of the test names, where googletest accepts only letters, digits and
// underscores, without duplicates.
INSTANTIATE_TEST_SUITE_P(Rows, YModemSendSequence, testing::ValuesIn(SequenceRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// The padding of a short last block: the tail of the block before it, or 0x1A without one.
TEST_F(YModemTest, SendPadsWithThePreviousBlock) {
    const std::string file = Pattern(1000, 5);
    const std::string path = dir / "pad.qv";
    WriteFile(path, file);
    // After seven full blocks 104 bytes remain. They overwrite the front of the sender's buffer,
    // and the 24 bytes behind them are still those of block 7, at file offsets 872 to 895.
    std::string last = file.substr(896, 104) + file.substr(768 + 104, 24);
    // The blocks are cut out by hand instead of with BlockData(), so the padding rule is not
    // checked against a second copy of itself.
    peer.Run({Send(kNakB), Expect(Block('\x15', 1, file.substr(0, 128))), Send(kAckB),
              Expect(Block('\x15', 2, file.substr(128, 128))), Send(kAckB),
              Expect(Block('\x15', 3, file.substr(256, 128))), Send(kAckB),
              Expect(Block('\x15', 4, file.substr(384, 128))), Send(kAckB),
              Expect(Block('\x15', 5, file.substr(512, 128))), Send(kAckB),
              Expect(Block('\x15', 6, file.substr(640, 128))), Send(kAckB),
              Expect(Block('\x15', 7, file.substr(768, 128))), Send(kAckB),
              Expect(Block('\x15', 8, last)), Send(kAckB), Expect(kEotB), Send(kAckB)});
    const Ran tx = RunToEnd(std::make_unique<TYModemTX>(port, path, false));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(tx.outcome);
}

TEST_F(YModemTest, SendPadsAShortFileWith1A) {
    const std::string file = Pattern(100, 6);
    const std::string path = dir / "short.qv";
    WriteFile(path, file);
    // 100 bytes of file and 28 of padding fill the one small block; no earlier block has left
    // anything in the buffer.
    peer.Run({Send("D"), Expect(Block('D', 1, file + std::string(28, '\x1A'))), Send(kAckB),
              Expect(kEotB), Send(kAckB)});
    const Ran tx = RunToEnd(std::make_unique<TYModemTX>(port, path, false));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(tx.outcome);
}

// Answers to a one-block file, and what they lead to.
struct AnswerRow {
    const char* name;
    std::vector<PeerStep> script;
    bool succeeded;
    size_t errors; // EventKind::Error events: one per rejected block, one more for a failure
};

void PrintTo(const AnswerRow& row, std::ostream* os) {
    *os << row.name;
}

// Exactly one small block, so no padding is involved and the answers in the table all concern
// block number 1.
const std::string kOneBlockFile = Pattern(128, 77);

std::vector<AnswerRow> AnswerRows() {
    const std::string b1 = Block('\x15', 1, kOneBlockFile);
    // Each round expects the identical block again: a resend keeps its number, its data and its
    // check.
    auto refusals = [&](int count, const std::string& answer) {
        std::vector<PeerStep> steps;
        for (int i = 0; i < count; ++i) {
            steps.push_back(Expect(b1));
            steps.push_back(Send(answer));
        }
        return steps;
    };
    auto join = [](std::initializer_list<std::vector<PeerStep>> parts) {
        std::vector<PeerStep> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<PeerStep> start{Send(kNakB)};
    const std::vector<PeerStep> acked{Expect(b1), Send(kAckB)};
    const std::vector<PeerStep> end{Expect(kEotB), Send(kAckB)};

    std::vector<AnswerRow> rows;
    rows.push_back({"nak_then_ack", join({start, refusals(1, kNakB), acked, end}), true, 1});
    // The peer leaves the first copy unanswered. The block has to come again unasked, and the
    // silence counts one error just as a NAK does.
    rows.push_back({"silence_costs_a_retry",
                    join({start, {Expect(b1), Expect(b1, 5000), Send(kAckB)}, end}), true, 1});
    // Ten NAKs are the most a block survives, as the next row shows, so success here proves that
    // the "?" used up no retry. It still reports an error, which makes eleven.
    rows.push_back({"noise_is_drained_without_a_retry",
                    join({start, refusals(1, "?"), refusals(10, kNakB), acked, end}), true, 11});
    // One first copy and ten retries are refused. There are eleven errors in total, not twelve, so
    // the last refusal and the failure share one event.
    rows.push_back(
        {"eleventh_nak_fails", join({start, refusals(11, kNakB), {Expect(kCan3)}}), false, 11});
    // Silence after the tenth retry ends the transfer just as an eleventh NAK would.
    rows.push_back({"ten_naks_then_silence_fails",
                    join({start, refusals(10, kNakB), {Expect(b1), Expect(kCan3, 5000)}}), false,
                    11});
    // CAN is final: the block is not sent again, and the single error is the failure itself.
    rows.push_back(
        {"can_answer_fails", join({start, refusals(1, kCanB), {Expect(kCan3)}}), false, 1});
    // Both a NAK and a stray byte make the sender repeat the EOT, and neither reports an error,
    // unlike a refused block.
    rows.push_back(
        {"eot_acknowledged_third_time",
         join({start,
               acked,
               {Expect(kEotB), Send(kNakB), Expect(kEotB), Send("x"), Expect(kEotB), Send(kAckB)}}),
         true, 0});
    std::vector<PeerStep> eots;
    // The end has a tighter limit than a block: the tenth refused EOT fails, where a block still
    // gets its eleventh copy. The one error expected is the failure.
    for (int i = 0; i < 10; ++i) {
        eots.push_back(Expect(kEotB));
        eots.push_back(Send(kNakB));
    }
    rows.push_back(
        {"ten_refused_eots_fail", join({start, acked, eots, {Expect(kCan3)}}), false, 1});
    // Up to five unexpected bytes are passed over while waiting for the start byte, without an
    // error; the sixth, in the next row, ends the transfer before a block is sent.
    rows.push_back(
        {"five_strangers_then_start", join({{Send("xyz12")}, start, acked, end}), true, 0});
    rows.push_back({"six_strangers_fail", {Send("xyz123"), Expect(kCan3)}, false, 1});
    rows.push_back({"can_instead_of_start", {Send(kCanB), Expect(kCan3)}, false, 1});
    return rows;
}

class YModemSendAnswers : public YModemTest, public testing::WithParamInterface<AnswerRow> {};

TEST_P(YModemSendAnswers, RetriesAndLimits) {
    const AnswerRow& row = GetParam();
    const std::string path = dir / "one.qv";
    WriteFile(path, kOneBlockFile);
    peer.Run(row.script);
    const Ran tx = RunToEnd(std::make_unique<TYModemTX>(port, path, false));
    // The view ends as Finished even when the transfer failed; success or failure is told by the
    // outcome.
    EXPECT_EQ(tx.view, StatusEnd::Finished);
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(EscapeBytes(peer.Leftover()), "");
    EXPECT_EQ(static_cast<bool>(tx.outcome), row.succeeded);
    // A retry and the final failure carry the same text, so the count is what tells the rows
    // apart.
    const auto errors = OfKind(host.events, EventKind::Error);
    EXPECT_EQ(errors.size(), row.errors);
    for (const auto& e : errors)
        EXPECT_EQ(e.Text, kLineError);
    ExpectFinishedLast();
}

INSTANTIATE_TEST_SUITE_P(Rows, YModemSendAnswers, testing::ValuesIn(AnswerRows()),
                         [](const auto& info) { return std::string(info.param.name); });

struct OpenRow {
    const char* name;
    std::string file; // relative to the scratch folder; "" is the folder itself
    int code;
};

void PrintTo(const OpenRow& row, std::ostream* os) {
    *os << row.name;
}

class YModemSendOpen : public YModemTest, public testing::WithParamInterface<OpenRow> {};

TEST_P(YModemSendOpen, NamesThePathAndTheCode) {
    const OpenRow& row = GetParam();
    const std::string path = row.file.empty() ? dir.Path() : dir / row.file;
    peer.Run({Send("C"), Expect(kCan3)});
    const Ran tx = RunToEnd(std::make_unique<TYModemTX>(port, path, false));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(EscapeBytes(peer.Leftover()), "");
    EXPECT_FALSE(tx.outcome);
    EXPECT_EQ(FailureText(),
              "Error (Unable to open file " + path + " " + std::to_string(row.code) + ")");
    // The error stands between "Connecting ..." and Finished, so "Copying" is not announced for a
    // file that cannot be opened.
    ASSERT_EQ(host.events.size(), 3u);
    EXPECT_EQ(host.events[0].Text, "Connecting ...");
    ExpectFinishedLast();
}

// The codes are errno values. The folder row is the odd one, since POSIX lets a directory be
// opened for reading, so a plain read-only open does not yield EISDIR by itself.
INSTANTIATE_TEST_SUITE_P(Rows, YModemSendOpen,
                         testing::Values(OpenRow{"missing_file", "missing.qv", ENOENT},
                                         OpenRow{"missing_folder", "no/such.qv", ENOENT},
                                         OpenRow{"a_folder", "", EISDIR}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(YModemTest, SendCancelledMidTransferSendsThreeCans) {
    // Two large blocks, so one is still unsent when the stop request is noticed; the script
    // expects CANs in its place.
    const std::string file = Pattern(2048, 9);
    const std::string path = dir / "two.qv";
    WriteFile(path, file);
    // The answer to block 1 comes late, after the user pressed Cancel: the sender sees the stop
    // request right after that answer.
    peer.Run({Send(kNakB), Expect(Block('\x15', 1, file.substr(0, 1024))), Delay(300), Send(kAckB),
              Expect(kCan3)});
    host.cancelAfterEvents = 3; // Connecting, Copying, the progress of block 1
    const Ran tx = RunToEnd(std::make_unique<TYModemTX>(port, path, false));
    EXPECT_EQ(tx.view, StatusEnd::Cancelled);
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(EscapeBytes(peer.Leftover()), "");
    EXPECT_FALSE(tx.outcome);
    // A cancelled transfer reports the same text as a broken line; the view's result is what shows
    // that the user stopped it.
    EXPECT_EQ(FailureText(), kLineError);
    ExpectFinishedLast();
    EXPECT_EQ(ReadFile(path), file);
}

// A calculator that never starts: Cancel is seen after the next time-out, not six later.
TEST_F(YModemTest, SendCancelledWhileWaitingForTheStart) {
    const std::string path = dir / "one.qv";
    WriteFile(path, Pattern(128, 12));
    // The peer sends nothing at all and expects only the three CANs.
    peer.Run({Expect(kCan3, 5000)});
    host.cancelAfterEvents = 1; // Connecting
    const Ran tx = RunToEnd(std::make_unique<TYModemTX>(port, path, false));
    EXPECT_EQ(tx.view, StatusEnd::Cancelled);
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(EscapeBytes(peer.Leftover()), "");
    EXPECT_FALSE(tx.outcome);
    ASSERT_EQ(host.events.size(), 3u);
    EXPECT_EQ(host.events[1], (TransferEvent{kLineError, EventKind::Error}));
    ExpectFinishedLast();
}

TEST_F(YModemTest, SendToAVanishedPeerEndsWithTheConnectionError) {
    const std::string file = Pattern(2048, 10);
    const std::string path = dir / "two.qv";
    WriteFile(path, file);
    peer.Run({Send(kNakB), Expect(Block('\x15', 1, file.substr(0, 1024))), Vanish()});
    const Ran tx = RunToEnd(std::make_unique<TYModemTX>(port, path, false));
    EXPECT_EQ(tx.view, StatusEnd::Finished);
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_FALSE(tx.outcome);
    EXPECT_EQ(FailureText(), kLineError);
    // A lost line ends the transfer at once. Retrying as after mere silence would have added an
    // error for each attempt.
    EXPECT_EQ(OfKind(host.events, EventKind::Error).size(), 1u);
    ExpectFinishedLast();
}

// Without a callback the events go nowhere, and the transfer is the same.
TEST_F(YModemTest, SendWithoutCallbackStillTransfers) {
    const std::string file = Pattern(128, 11);
    const std::string path = dir / "quiet.qv";
    WriteFile(path, file);
    peer.Run(
        {Send(kNakB), Expect(Block('\x15', 1, file)), Send(kAckB), Expect(kEotB), Send(kAckB)});
    // A job needs no thread of its own either: this one runs on the test's.
    TYModemTX tx(port, path, false);
    // The default-made TransferEvents holds no callback, so the job has to check for one before
    // reporting.
    const TransferOutcome outcome = tx.Run({}, TransferEvents());
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(outcome);
    EXPECT_TRUE(host.events.empty());
}

} // namespace
} // namespace kestrix
