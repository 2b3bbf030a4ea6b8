// The pure parts of the block transfer: the progress text, the closing rate text and the layout
// of one block on the line.
#include "test_ymodem_support.h"

namespace kestrix {
namespace {

using namespace test;

// One case for `ProgressText`. `done` and `total` are byte counts, and `text` is the whole
// expected string, so its `\r\n` breaks and spacing are part of the check.
struct ProgressRow {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique within its suite; GoogleTest rejects other names.
    const char* name;
    long long done, total, elapsedMs;
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it, a parameter is listed as a dump of its raw bytes.
void PrintTo(const ProgressRow& row, std::ostream* os) {
    *os << row.name;
}

class YModemProgress : public testing::TestWithParam<ProgressRow> {};

TEST_P(YModemProgress, Text) {
    const ProgressRow& row = GetParam();
    EXPECT_EQ(ProgressText(row.done, row.total, row.elapsedMs), row.text);
}

// The rate divides by the whole seconds elapsed plus one, so zero time is no special case: 1024
// bytes in 1500 ms gives 1024 / 2 = 512. From a total of 10000 the text changes to Kbytes, and
// there an exact percentage comes out one lower: 5000 of 10000 shows 49, while 20480 of 40000
// (51.2) shows 51. The bytes form does reach 100.
INSTANTIATE_TEST_SUITE_P(
    Rows, YModemProgress,
    testing::Values(
        ProgressRow{"bytes_form", 1024, 5000, 1500, "1024/5000 bytes\r\n(20%)\r\n512 byte/s"},
        ProgressRow{"kbytes_form", 30720, 40000, 4200, "30/39 Kbytes\r\n(76%)\r\n6.0 Kbyte/s"},
        ProgressRow{"total_9999_is_bytes", 5000, 9999, 0,
                    "5000/9999 bytes\r\n(50%)\r\n5000 byte/s"},
        ProgressRow{"total_10000_is_kbytes", 5000, 10000, 0, "4/9 Kbytes\r\n(49%)\r\n4.8 Kbyte/s"},
        ProgressRow{"kbytes_done_equals_total_shows_99", 40000, 40000, 0,
                    "39/39 Kbytes\r\n(99%)\r\n39 Kbyte/s"},
        ProgressRow{"kbytes_done_zero_shows_0", 0, 40000, 0, "0/39 Kbytes\r\n(0%)\r\n0.0 Kbyte/s"},
        ProgressRow{"bytes_done_equals_total_shows_100", 5000, 5000, 0,
                    "5000/5000 bytes\r\n(100%)\r\n5000 byte/s"},
        ProgressRow{"bytes_done_zero", 0, 5000, 700, "0/5000 bytes\r\n(0%)\r\n0 byte/s"},
        ProgressRow{"just_under_a_second_counts_as_none", 3000, 5000, 999,
                    "3000/5000 bytes\r\n(60%)\r\n3000 byte/s"},
        ProgressRow{"one_whole_second_halves_the_rate", 3000, 5000, 1000,
                    "3000/5000 bytes\r\n(60%)\r\n1500 byte/s"},
        ProgressRow{"kbytes_form_slow_line_keeps_a_decimal", 19200, 40000, 19500,
                    "18/39 Kbytes\r\n(47%)\r\n0.9 Kbyte/s"},
        ProgressRow{"kbytes_form_from_10_whole", 20480, 40000, 1000,
                    "20/39 Kbytes\r\n(51%)\r\n10 Kbyte/s"},
        ProgressRow{"beyond_32_bits", 3000000000LL, 4000000000LL, 9000,
                    "2929687/3906250 Kbytes\r\n(74%)\r\n292968 Kbyte/s"},
        ProgressRow{"total_zero_reports_nothing", 100, 0, 0, ""},
        ProgressRow{"total_negative_reports_nothing", 100, -5, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct KbyteRow {
    const char* name;
    long long bytesPerSecond;
    std::string text;
};

void PrintTo(const KbyteRow& row, std::ostream* os) {
    *os << row.name;
}

class YModemKbyteRate : public testing::TestWithParam<KbyteRow> {};

TEST_P(YModemKbyteRate, Text) {
    EXPECT_EQ(KbyteRate(GetParam().bytesPerSecond), GetParam().text);
}

// Below 10 Kbytes the text has one decimal, cut and not rounded: 102 * 10 / 1024 is 0 tenths, 103
// * 10 / 1024 is 1. From 10240 on the decimal is dropped, so 11263, almost 11 Kbytes, still reads
// 10.
INSTANTIATE_TEST_SUITE_P(
    Rows, YModemKbyteRate,
    testing::Values(KbyteRow{"nothing", 0, "0.0"}, KbyteRow{"under_a_tenth", 102, "0.0"},
                    KbyteRow{"one_tenth", 103, "0.1"}, KbyteRow{"line_at_9600_baud", 960, "0.9"},
                    KbyteRow{"just_under_one_truncates", 1023, "0.9"}, KbyteRow{"one", 1024, "1.0"},
                    KbyteRow{"just_under_ten", 10239, "9.9"}, KbyteRow{"ten_is_whole", 10240, "10"},
                    KbyteRow{"above_ten_truncates", 11263, "10"},
                    KbyteRow{"two_megabytes", 2097152, "2048"}),
    [](const auto& info) { return std::string(info.param.name); });

// One case for `FinalRateText`. `fileName` may carry folders, but `text` holds the last component
// alone.
struct RateRow {
    const char* name;
    std::string fileName;
    TransferDirection direction;
    long long bytes, elapsedMs;
    std::string text;
};

void PrintTo(const RateRow& row, std::ostream* os) {
    *os << row.name;
}

class YModemRate : public testing::TestWithParam<RateRow> {};

TEST_P(YModemRate, Text) {
    const RateRow& row = GetParam();
    EXPECT_EQ(FinalRateText(row.fileName, row.direction, row.bytes, row.elapsedMs), row.text);
}

// The divisor is again whole seconds plus one: 3072 bytes take 1 at 999 ms and 2 at 1000 ms,
// giving 3.0 and then 1.5. In `bytes_truncate_before_kbytes`, 6143 / 3 is cut to 2047, which reads
// 1.9; rounding to 2048 would read 2.0. The capital in "Received" against the small "sent" is
// expected as written.
INSTANTIATE_TEST_SUITE_P(
    Rows, YModemRate,
    testing::Values(RateRow{"empty_file", "/home/u/prog.qv", TransferDirection::Sent, 0, 0,
                            "prog.qv sent at 0.0 Kbyte/s"},
                    RateRow{"received_names_last_component", "dir/sub/a.qv",
                            TransferDirection::Received, 3072, 999, "a.qv Received at 3.0 Kbyte/s"},
                    RateRow{"one_second_divides_by_two", "a.qv", TransferDirection::Sent, 3072,
                            1000, "a.qv sent at 1.5 Kbyte/s"},
                    RateRow{"kbytes_truncate", "a", TransferDirection::Sent, 2047, 0,
                            "a sent at 1.9 Kbyte/s"},
                    RateRow{"bytes_truncate_before_kbytes", "a", TransferDirection::Received, 6143,
                            2500, "a Received at 1.9 Kbyte/s"},
                    RateRow{"line_at_9600_baud", "AA.qv", TransferDirection::Received, 20000, 20500,
                            "AA.qv Received at 0.9 Kbyte/s"},
                    RateRow{"ten_and_more_whole", "a", TransferDirection::Sent, 20480, 1000,
                            "a sent at 10 Kbyte/s"},
                    RateRow{"ten_megabytes", "big.qv", TransferDirection::Sent, 10485760, 4999,
                            "big.qv sent at 2048 Kbyte/s"}),
    [](const auto& info) { return std::string(info.param.name); });

// One block to build in two ways. `mode` goes to `BuildBlock` and `start` to `Block`, so the two
// must name the same check: '\x15' with the byte sum, 'C' with the table CRC, 'D' with the nibble
// CRC.
struct BlockRow {
    const char* name;
    CheckMode mode;
    char start; // the start byte that chooses the mode
    // The running block count, not yet reduced to the one byte that goes on the line.
    unsigned counter;
    size_t length;
};

void PrintTo(const BlockRow& row, std::ostream* os) {
    *os << row.name;
}

class YModemBlock : public testing::TestWithParam<BlockRow> {};

TEST_P(YModemBlock, MatchesTheLine) {
    const BlockRow& row = GetParam();
    const std::string data = Pattern(row.length, row.counter);
    const std::string block = BuildBlock(row.mode, row.counter, data);
    EXPECT_EQ(EscapeBytes(block), EscapeBytes(Block(row.start, row.counter, data)));
    // An ASSERT, not an EXPECT, because the lines below index the first three bytes.
    ASSERT_GE(block.size(), 3u);
    EXPECT_EQ(block[0], row.length == 128 ? '\x01' : '\x02');
    // Plain `char` may be signed, in which case number 255 would read as -1 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(block[1]), row.counter % 256);
    // Both operands are promoted to `int`, so the sum cannot wrap: block 7 gives 7 + 248, block
    // 256 gives 0 + 255.
    EXPECT_EQ(static_cast<unsigned char>(block[1]) + static_cast<unsigned char>(block[2]), 255);
    // Three header bytes, the data, then one byte of sum or two of CRC: 132 for a small block with
    // the sum, 1029 for a large one with a CRC.
    EXPECT_EQ(block.size(), row.length + 3 + (row.mode == kCheckByteSum ? 1 : 2));
}

// Each check runs with both data lengths; the last three rows cross the wrap of the number byte,
// where 255 is followed by 0 and not by 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, YModemBlock,
    testing::Values(BlockRow{"sum_first_small", kCheckByteSum, '\x15', 1, 128},
                    BlockRow{"sum_large", kCheckByteSum, '\x15', 2, 1024},
                    BlockRow{"table_crc_small", kCheckTableCrc, 'C', 7, 128},
                    BlockRow{"table_crc_large", kCheckTableCrc, 'C', 8, 1024},
                    BlockRow{"nibble_crc_small", kCheckNibbleCrc, 'D', 9, 128},
                    BlockRow{"nibble_crc_large", kCheckNibbleCrc, 'D', 10, 1024},
                    BlockRow{"number_255", kCheckByteSum, '\x15', 255, 128},
                    BlockRow{"block_256_is_number_0", kCheckTableCrc, 'C', 256, 128},
                    BlockRow{"block_257_is_number_1", kCheckNibbleCrc, 'D', 257, 1024}),
    [](const auto& info) { return std::string(info.param.name); });

// Known check values in their line order.
TEST(YModemBlock, CheckBytesInLineOrder) {
    std::string data(128, '\0');
    data[127] = '\x01';
    // Leading zero bytes leave both reflected CRCs at 0, so the check is that of the byte 0x01.
    const std::string crcArc = BuildBlock(kCheckTableCrc, 1, data);
    // Offset 131 is the 3 header bytes plus 128 of data. `substr` runs to the end, so a surplus
    // byte after the check would fail too.
    EXPECT_EQ(EscapeBytes(crcArc.substr(131)), EscapeBytes("\xC1\xC0")); // 0xC0C1, low byte first
    // The same data as above, so the two CRCs differ in their value and also in the order of their
    // bytes.
    const std::string crcKermit = BuildBlock(kCheckNibbleCrc, 1, data);
    EXPECT_EQ(EscapeBytes(crcKermit.substr(131)),
              EscapeBytes("\x11\x89")); // 0x1189, high byte first
    const std::string sum = BuildBlock(kCheckByteSum, 1, std::string(128, '\x02'));
    // Built with a count because a literal holding only a zero byte would convert to an empty
    // string.
    EXPECT_EQ(EscapeBytes(sum.substr(131)), EscapeBytes(std::string(1, '\x00'))); // 256 wraps to 0
    EXPECT_EQ(EscapeBytes(sum.substr(0, 3)), EscapeBytes("\x01\x01\xFE"));
}

} // namespace
} // namespace kestrix
