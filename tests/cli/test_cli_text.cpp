// kestrix-cli's variables as text files against the simulated calculator: get --text, an edit,
// put --text compiled by the calculator; a compile error; a character the calculator lacks,
// refused before anything is sent; CRLF files; and put --string.
#include "CliTest.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrix::test {
namespace {

namespace fs = std::filesystem;

using CliText = CliTest;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The object of a .qv file: what follows its 8-byte header, cut at the object's last byte
// (the copy of a get carries one byte beyond it).
std::string ObjectBytes(const std::string& file, std::size_t size) {
    return FileToString(file).substr(8, size);
}

TEST_F(CliText, EditARoundTripAndTheSameObjectBack) {
    Qvsim sim;
    CliResult r =
        Run({"get", "--text", "GAMES/ARCADE/PONG", "MATH/PRIMES", "NOTE", "-o", work.Path()}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (work / "PONG.txt") + "\n" + (work / "PRIMES.txt") + "\n" +
                         (work / "NOTE.txt") + "\n");
    const std::string pong = FileToString(work / "PONG.txt");
    EXPECT_EQ(pong, "« 3. BALL DUP + \"PONG!\" DISP »");
    EXPECT_EQ(FileToString(work / "PRIMES.txt"), "{ 2. 3. 5. 7. 11. }");
    EXPECT_EQ(FileToString(work / "NOTE.txt"), "Buy batteries");

    // The unedited text compiles to the very object it came from.
    r = Run({"put", "--text", work / "PONG.txt", "--to", "GAMES/ARCADE", "--name", "PONG2"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    fs::create_directory(work / "qv");
    r = Run({"get", "GAMES/ARCADE/PONG", "GAMES/ARCADE/PONG2", "-o", work / "qv"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string original = FileToString(work / "qv/PONG.qv");
    EXPECT_EQ(FileToString(work / "qv/PONG2.qv"), original);

    // Edited in a PC editor that writes CRLF line ends: the edit is what comes back.
    StringToFile("«\r\n  4. BALL DUP +\r\n  \"PONG!\" DISP\r\n»\r\n", work / "PONG.txt");
    r = Run({"put", "--text", work / "PONG.txt", "--to", "GAMES/ARCADE"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"get", "--text", "GAMES/ARCADE/PONG", "-o", work / "back.txt"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FileToString(work / "back.txt"), "« 4. BALL DUP + \"PONG!\" DISP »");
    // Only the real's digit changed: the mantissa's leading digit, nibble 11 of its body.
    r = Run({"get", "GAMES/ARCADE/PONG", "-o", work / "qv/edited.qv"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string edited = FileToString(work / "qv/edited.qv");
    ASSERT_EQ(edited.size(), original.size());
    std::size_t differ = 0;
    for (std::size_t k = 0; k < edited.size(); ++k)
        differ += edited[k] != original[k];
    EXPECT_EQ(differ, 1u);

    r = Run({"ls"}, sim);
    EXPECT_FALSE(Has(r.out, "$$$")) << r.out;
}

TEST_F(CliText, CompileErrorSaysTheCalculatorsMessageAndLeavesNothing) {
    Qvsim sim;
    StringToFile("« 1 2 +\n", work / "BAD.txt");
    StringToFile("« DUP »", work / "GOOD.txt");
    StringToFile("{ 1 2 »", work / "X.txt");
    CliResult r = Run({"put", "--text", work / "BAD.txt", work / "GOOD.txt", work / "X.txt"}, sim);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "BAD.txt: the calculator cannot compile it: Invalid Syntax")) << r.err;
    EXPECT_TRUE(Has(r.err, "X.txt: the calculator cannot compile it: Invalid Syntax")) << r.err;
    r = Run({"ls"}, sim);
    EXPECT_FALSE(Has(r.out, "BAD")) << r.out;
    EXPECT_TRUE(Has(r.out, "GOOD")) << r.out;
    EXPECT_FALSE(Has(r.out, "$$$")) << r.out;
    // X was not touched: it is still the real 42.
    r = Run({"get", "--text", "X", "-o", work / "x.txt"}, sim);
    EXPECT_EQ(FileToString(work / "x.txt"), "42.");
}

// A character the calculator lacks is refused with its place before the calculator is called;
// so is a file that is no text file to send.
TEST_F(CliText, MissingCharacterIsRefusedBeforeAnythingIsSent) {
    Qvsim sim;
    StringToFile("« 1\r\n  2 € »", work / "EURO.txt");
    CliResult r = Run({"put", "--text", work / "EURO.txt"}, sim);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "EURO.txt: not sent: line 2, column 5: the character '€' (U+20AC) is "
                           "not in the calculator's character set"))
        << r.err;
    r = Run({"put", "--string", work.Path()}, sim);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "not a file")) << r.err;
    EXPECT_TRUE(sim.LogLines("cmd").empty());
}

TEST_F(CliText, PutStringStoresTheTextAsItIs) {
    Qvsim sim;
    StringToFile("two\r\nlines → ok\n", work / "MEMO.txt");
    CliResult r = Run({"put", "--string", work / "MEMO.txt"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"get", "--text", "MEMO", "-o", work / "memo.out"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FileToString(work / "memo.out"), "two\nlines → ok\n");
    // The object is a string of exactly those bytes (→ is the calculator's 0x8D).
    r = Run({"get", "MEMO", "-o", work / "MEMO.qv"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string chars = "two\nlines \x8D ok\n";
    const std::string object = ObjectBytes(work / "MEMO.qv", 5 + chars.size());
    EXPECT_EQ(object.substr(5), chars);
    EXPECT_EQ(object.substr(0, 2), "\x2C\x2A");

    // -n keeps what the calculator has, for a string and for a compiled text alike.
    StringToFile("other", work / "MEMO.txt");
    r = Run({"put", "-n", "--string", work / "MEMO.txt"}, sim);
    EXPECT_EQ(r.status, 0) << r.err;
    r = Run({"put", "-n", "--text", work / "MEMO.txt"}, sim);
    EXPECT_EQ(r.status, 0) << r.err;
    r = Run({"get", "--text", "MEMO", "-o", work / "memo.out"}, sim);
    EXPECT_EQ(FileToString(work / "memo.out"), "two\nlines → ok\n");
}

TEST_F(CliText, GetTextKeepsFilesWithNoClobberAndRefusesDirectories) {
    Qvsim sim;
    StringToFile("mine", work / "X.txt");
    CliResult r = Run({"get", "--text", "-n", "X", "-o", work.Path()}, sim);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FileToString(work / "X.txt"), "mine");
    r = Run({"get", "--text", "GAMES", "NONE", "-o", work.Path()}, sim);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "is a directory")) << r.err;
    EXPECT_TRUE(Has(r.err, "NONE")) << r.err;
    EXPECT_EQ(work.Names(), std::set<std::string>{"X.txt"});
    r = Run({"put", "--text", "--name", "A", work / "X.txt", work / "X.txt"}, sim);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "--name takes one FILE")) << r.err;
}

} // namespace
} // namespace kestrix::test
