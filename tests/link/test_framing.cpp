// Command framing against a scripted peer on a pty: each row is one exchange as it must appear
// on the line, what the PC side returns, and whether it ends in the connection error.
#include "FakeHost.h"
#include "PtyPeer.h"
#include "link/server/XModemServer.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace test;

const std::string kAckB(1, '\x06');
const std::string kNakB(1, '\x15');

std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return data;
}

// A packet whose length field has one bit flipped (mask on the high byte, or on the low).
std::string FlippedLength(const std::string& data, unsigned char high, unsigned char low = 0) {
    std::string frame = PtyPeer::Packet(data);
    frame[0] = static_cast<char>(frame[0] ^ high);
    frame[1] = static_cast<char>(frame[1] ^ low);
    return frame;
}

// A packet whose sum byte is off by one.
std::string BadPacket(const std::string& data) {
    std::string frame = PtyPeer::Packet(data);
    frame.back() = static_cast<char>(frame.back() + 1);
    return frame;
}

struct Exchange {
    const char* name;
    // What the PC does: send a packet (send != nullopt) or receive one.
    std::optional<std::string> send;
    std::vector<PeerStep> script;
    bool connectionError;
    std::string received;  // the data ReceivePacket must return
    int retryStatuses = 0; // "Connection error" status texts shown while sending
};

void PrintTo(const Exchange& row, std::ostream* os) {
    *os << row.name;
}

std::vector<Exchange> Exchanges() {
    const std::string cmd = "HOME 'DIR1' EVAL";
    const std::string frame = PtyPeer::Packet(cmd);
    std::vector<Exchange> rows;

    rows.push_back({"send_acked_first_time", cmd, {Expect(frame), Send(kAckB)}, false, "", 0});
    rows.push_back({"send_nak_four_times_then_ack",
                    cmd,
                    {Expect(frame), Send(kNakB), Expect(frame), Send(kNakB), Expect(frame),
                     Send(kNakB), Expect(frame), Send(kNakB), Expect(frame), Send(kAckB)},
                    false,
                    "",
                    4});
    rows.push_back({"send_five_refusals",
                    cmd,
                    {Expect(frame), Send(kNakB), Expect(frame), Send(kNakB), Expect(frame),
                     Send(kNakB), Expect(frame), Send("?"), Expect(frame), Send(kNakB)},
                    true,
                    "",
                    4});
    rows.push_back({"send_silence_counts_as_refusal",
                    cmd,
                    {Expect(frame), Expect(frame, 3000), Send(kAckB)},
                    false,
                    "",
                    1});
    rows.push_back({"send_zero_length",
                    std::string(),
                    {Expect(std::string(3, '\0')), Send(kAckB)},
                    false,
                    "",
                    0});
    const std::string big = Pattern(20000);
    rows.push_back(
        {"send_20000_bytes", big, {Expect(PtyPeer::Packet(big)), Send(kAckB)}, false, "", 0});

    rows.push_back({"receive_good",
                    std::nullopt,
                    {Send(PtyPeer::Packet("HP 1.0")), Expect(kAckB)},
                    false,
                    "HP 1.0",
                    0});
    rows.push_back({"receive_zero_length",
                    std::nullopt,
                    {Send(std::string(3, '\0')), Expect(kAckB)},
                    false,
                    "",
                    0});
    rows.push_back(
        {"receive_bad_sum_then_good",
         std::nullopt,
         {Send(BadPacket("abc")), Expect(kNakB), Send(PtyPeer::Packet("abc")), Expect(kAckB)},
         false,
         "abc",
         0});
    rows.push_back({"receive_four_bad_sums",
                    std::nullopt,
                    {Send(BadPacket("abc")), Expect(kNakB), Send(BadPacket("abc")), Expect(kNakB),
                     Send(BadPacket("abc")), Expect(kNakB), Send(BadPacket("abc")), Expect(kNakB)},
                    true,
                    "",
                    0});
    rows.push_back(
        {"receive_silence_four_times",
         std::nullopt,
         {Expect(kNakB, 3000), Expect(kNakB, 3000), Expect(kNakB, 3000), Expect(kNakB, 3000)},
         true,
         "",
         0});
    rows.push_back({"receive_cut_short_then_good",
                    std::nullopt,
                    {Send(PtyPeer::Packet("abcdef").substr(0, 5)), Expect(kNakB, 3000),
                     Send(PtyPeer::Packet("abcdef")), Expect(kAckB)},
                    false,
                    "abcdef",
                    0});
    // A reply starting with 'V' is the calculator repeating its version prompt: no answer.
    rows.push_back({"receive_v_prefix", std::nullopt, {Send("V\x01xyz")}, false, "", 0});
    const std::string full = Pattern(10000);
    rows.push_back({"receive_10000_bytes",
                    std::nullopt,
                    {Send(PtyPeer::Packet(full)), Expect(kAckB)},
                    false,
                    full,
                    0});
    // Over 10000 bytes the PC takes byte 10001 as the sum: refused, then a good one is taken.
    const std::string over = Pattern(10500);
    rows.push_back({"receive_over_10000_bytes_is_refused",
                    std::nullopt,
                    {Send(PtyPeer::Packet(over)), Expect(kNakB, 3000), Send(PtyPeer::Packet("ok")),
                     Expect(kAckB)},
                    false,
                    "ok",
                    0});
    // A damaged length: refused as soon as it is plainly wrong, never waited out byte by byte
    // (the claimed bytes would have cost 30 ms each). Above 10000, the most the calculator sends
    // at once, it is refused when the length has arrived; a length that claims more than came
    // is refused when the line falls silent.
    rows.push_back({"receive_length_above_10000_is_refused_at_once",
                    std::nullopt,
                    {Send(FlippedLength("abc", 0x80)), Expect(kNakB, 1000),
                     Send(PtyPeer::Packet("abc")), Expect(kAckB)},
                    false,
                    "abc",
                    0});
    rows.push_back({"receive_length_of_10001_is_refused_at_once",
                    std::nullopt,
                    {Send(std::string("\x27\x11", 2)), Expect(kNakB, 1000),
                     Send(PtyPeer::Packet("abc")), Expect(kAckB)},
                    false,
                    "abc",
                    0});
    rows.push_back({"receive_lost_length_byte_is_refused_when_the_line_falls_silent",
                    std::nullopt,
                    {Send(PtyPeer::Packet("abcdef").substr(1)), Expect(kNakB, 2000),
                     Send(PtyPeer::Packet("abcdef")), Expect(kAckB)},
                    false,
                    "abcdef",
                    0});
    rows.push_back({"receive_length_too_long_by_a_low_bit_is_refused_when_silent",
                    std::nullopt,
                    {Send(FlippedLength(Pattern(300), 0, 0x80)), Expect(kNakB, 2000),
                     Send(PtyPeer::Packet("ok")), Expect(kAckB)},
                    false,
                    "ok",
                    0});
    std::vector<PeerStep> damagedEveryTime;
    for (int i = 0; i < 4; ++i) {
        damagedEveryTime.push_back(Send(FlippedLength("HP 1.0", 0x80)));
        damagedEveryTime.push_back(Expect(kNakB, 1000));
    }
    rows.push_back(
        {"receive_damaged_length_four_times_fails", std::nullopt, damagedEveryTime, true, "", 0});
    // Bytes that come slowly but without a real pause are one reply.
    rows.push_back({"receive_paced_reply",
                    std::nullopt,
                    {SendSlowly(PtyPeer::Packet("abcdef"), 60), Expect(kAckB)},
                    false,
                    "abcdef",
                    0});
    return rows;
}

class Framing : public testing::TestWithParam<Exchange> {};

TEST_P(Framing, Exchange) {
    const Exchange& row = GetParam();
    PtyPeer peer;
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    ASSERT_TRUE(server.OpenPort(peer.SlavePath()));

    peer.Run(row.script);
    bool raised = false;
    std::string got;
    try {
        if (row.send)
            server.SendPacket(*row.send);
        else
            got = server.ReceivePacket(500);
    } catch (const ConnectionError&) {
        raised = true;
    }
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(raised, row.connectionError);
    if (!row.send) {
        EXPECT_EQ(got, row.received);
    } else {
        // Acknowledged packets mark the host connected; the connection error disconnects it.
        EXPECT_EQ(host.connected, !row.connectionError);
        int retries = 0;
        for (const auto& s : host.statuses)
            retries += s == "Connection error.\r\nPlease check your connections.";
        EXPECT_EQ(retries, row.retryStatuses);
    }
    // Nothing beyond the script reached the peer (for example no ACK after a 'V' reply).
    const std::string extra = peer.Leftover(std::chrono::milliseconds(50));
    std::string expected;
    for (const auto& step : row.script)
        if (step.kind == PeerStep::Expect)
            expected += step.bytes;
    EXPECT_EQ(EscapeBytes(peer.Received() + extra), EscapeBytes(expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, Framing, testing::ValuesIn(Exchanges()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SendCommand, WaitsForAQuietLineBeforeTheLetter) {
    PtyPeer peer;
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    ASSERT_TRUE(server.OpenPort(peer.SlavePath()));
    // Chatter that the drain must throw away, then the letter alone.
    peer.Run({SendSlowly("garbage", 30), Expect("L", 3000)});
    server.SendCommand('L');
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(peer.Received(), "L");
}

} // namespace
} // namespace kestrix
