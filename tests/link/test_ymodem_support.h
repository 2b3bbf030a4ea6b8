// Helpers of the block transfer tests: test data, blocks built the way the
// calculator expects them (written here independently of the code under test), and a fixture
// that plays the creator of a transfer thread.
#pragma once

#include "FakeHost.h"
#include "PtyPeer.h"
#include "TempFolder.h"
#include "link/serial/Serial.h"
#include "link/transfer/Checks.h"
#include "link/transfer/YModem.h"
#include "support/CalcCharset.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrix::test {

namespace fs = std::filesystem;

inline const std::string kAckB(1, '\x06');
inline const std::string kNakB(1, '\x15');
inline const std::string kEotB(1, '\x04');
inline const std::string kCanB(1, '\x18');
inline const std::string kCan3(3, '\x18');
inline const std::string kCan4(4, '\x18');
inline const std::string kLineError = "Connection error.\r\nPlease check your connections.";

// Bytes without a period of 128 or 1024, so that a block from the wrong place shows.
inline std::string Pattern(size_t size, unsigned seed = 1) {
    std::string data(size, '\0');
    unsigned x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<char>((x >> 16) & 0xFF);
    }
    return data;
}

inline void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One block as the calculator sees it, for the start byte that chose the check.
inline std::string Block(char start, unsigned counter, const std::string& data) {
    std::string block;
    block += data.size() == 128 ? '\x01' : '\x02';
    block += static_cast<char>(counter % 256);
    block += static_cast<char>(255 - counter % 256);
    block += data;
    if (start == '\x15') {
        block += static_cast<char>(ByteSum(data));
    } else if (start == 'C') {
        const std::uint16_t crc = TableCrc16(0, data);
        block += static_cast<char>(crc & 0xFF);
        block += static_cast<char>(crc >> 8);
    } else {
        const std::uint16_t crc = NibbleCrc(data);
        block += static_cast<char>(crc >> 8);
        block += static_cast<char>(crc & 0xFF);
    }
    return block;
}

// The data of each block the sender puts on the line for a file: 1024-byte blocks while at
// least 1024 bytes remain (unless small), then 128-byte blocks; a short last block is padded
// with what the previous block left in the buffer, or 0x1A when there was none.
inline std::vector<std::string> BlockData(const std::string& file, bool small) {
    std::vector<std::string> blocks;
    std::string buffer(1024, '\x1A');
    bool large = !small;
    for (size_t pos = 0; pos < file.size();) {
        if (file.size() - pos < 1024)
            large = false;
        const size_t length = large ? 1024 : 128;
        const size_t take = std::min(length, file.size() - pos);
        std::copy(file.begin() + pos, file.begin() + pos + take, buffer.begin());
        blocks.push_back(buffer.substr(0, length));
        pos += take;
    }
    return blocks;
}

inline std::vector<TransferEvent> OfKind(const std::vector<TransferEvent>& events, EventKind kind) {
    std::vector<TransferEvent> out;
    for (const auto& e : events)
        if (e.Kind == kind)
            out.push_back(e);
    return out;
}

// Owns the peer, the host, the port and a scratch folder, and runs a thread the way its creator
// in the program does.
class YModemTest : public testing::Test {
protected:
    void SetUp() override {
        owned = OpenComPort(peer.SlavePath(), 9600);
        port = owned.get();
    }

    // The job on a transfer thread under the status view until EventKind::Finished (or Cancel),
    // then stop, wait delivering events, join.
    Ran RunToEnd(std::unique_ptr<BlockJob> job) { return RunUnderStatus(host, std::move(job)); }

    // Every run ends with exactly one EventKind::Finished, and nothing after it.
    void ExpectFinishedLast() {
        ASSERT_FALSE(host.events.empty());
        EXPECT_EQ(host.events.back().Kind, EventKind::Finished);
        EXPECT_EQ(OfKind(host.events, EventKind::Finished).size(), 1u);
    }

    // The last EventKind::Error (the failure's text), or "" when there was none.
    std::string FailureText() {
        const auto errors = OfKind(host.events, EventKind::Error);
        return errors.empty() ? std::string() : errors.back().Text;
    }

    PtyPeer peer;
    FakeHost host;
    TempFolder dir;
    OwnedPort owned;           // closed when the test ends
    PortHandle port = kNoPort; // lent to the jobs
};

} // namespace kestrix::test
