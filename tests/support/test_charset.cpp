// The calculator's character set: names as text and as PC file names, both ways, for every byte.
#include "support/CalcCharset.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <random>

namespace kestrix {
namespace {

// Whether text is well-formed UTF-8 and free of control characters (C0, DEL, C1).
bool IsCleanUtf8(const std::string& text) {
    // Bytes are compared as unsigned because plain char may be signed, and 0x85 would then count
    // as below 0x20. No byte of a multi-byte UTF-8 sequence is under 0x80, so a match here is a
    // real control character.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        // U+0080 to U+009F are encoded as 0xC2 followed by 0x80 to 0x9F. The no-break space, 0xC2
        // 0xA0, passes, as byte 0xA0 needs.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return false;
    }
    try {
        TextToCalc(text); // refuses ill-formed UTF-8
    } catch (const KestrixError& e) {
        // Other refusals, such as a character the calculator lacks, still count as clean. The test
        // depends on this wording, so the phrase must stay in step with the message TextToCalc
        // throws.
        return std::string(e.what()).find("not valid UTF-8") == std::string::npos;
    }
    return true;
}

// Gives 768 fixed names, three per byte value, and 2000 random ones. None is empty, which the
// callers of front() rely on.
std::vector<std::string> SampleNames() {
    std::vector<std::string> names;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        names.push_back(std::string(1, c));
        // The name holds a literal "%41", which must come back as those three characters and not
        // as "A".
        names.push_back(std::string("A") + c + "%41");
        // Byte 0x81 reads as x with an overline, so a plain x beside it checks that the two stay
        // apart.
        names.push_back(std::string(1, c) + "x" + c);
    }
    // The fixed seed gives the same names on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int i = 0; i < 2000; ++i) {
        std::string name(1 + random() % 24, '\0');
        // Two thirds of the bytes come from the literal, which has 10 characters; index 10 picks
        // its terminating NUL, so that byte is favoured too.
        for (char& c : name)
            // Favour the bytes whose forms interact: '%', hex digits, 'x', 0x81, controls.
            c = static_cast<char>(random() % 3 ? "%Aa9x\x81\x01\x2E\x2D/"[random() % 11]
                                               : static_cast<int>(random() % 256));
        names.push_back(name);
    }
    return names;
}

TEST(CalcCharset, EveryNameRoundTripsAsTextAndAsFileName) {
    for (const std::string& name : SampleNames()) {
        const std::string text = CalcToText(name);
        EXPECT_EQ(TextToCalc(text), name) << text;
        EXPECT_TRUE(IsCleanUtf8(text)) << text;
        const std::string file = CalcToFileName(name);
        EXPECT_EQ(FileNameToCalc(file), name) << file;
        EXPECT_EQ(CalculatorNameOfFile(ObjectFileName(name)), name) << file;
        EXPECT_TRUE(IsCleanUtf8(file)) << file;
        // A slash would split the path, a leading dot hides a file on Unix, and a leading dash
        // reads as a command option.
        EXPECT_EQ(file.find('/'), std::string::npos) << file;
        EXPECT_NE(file.front(), '.') << file;
        EXPECT_NE(file.front(), '-') << file;
    }
}

TEST(CalcCharset, TheTableAndTheEscapes) {
    // Literals such as "\x85" "DAT" are split because a hex escape swallows every hex digit after
    // it, here D and A. The NUL row passes its length, since a plain literal would end at "A".
    const struct {
        std::string name, text, file;
    } cases[] = {
        {"\x85"
         "DAT",
         "ΣDAT", "ΣDAT"},
        {"\x8D"
         "LIST",
         "→LIST", "→LIST"},
        {"\x87R2", "πR2", "πR2"},
        {"\x81", "x\u0305", "x\u0305"},
        {"\x80\x9F\x1F\x7F\xA0\xFF", "∡∞…▒\u00A0ÿ", "∡∞…▒\u00A0ÿ"},
        {"A\x1B[31m", "A%1B[31m", "A%1B[31m"},
        {"L\nM", "L%0AM", "L%0AM"},
        {"50%", "50%", "50%25"},
        {"%41", "%2541", "%2541"},
        {".X", ".X", "%2EX"},
        {"-rf", "-rf", "%2Drf"},
        {"A/B", "A/B", "A%2FB"},
        {std::string("A\0B", 3), "A%00B", "A%00B"},
    };
    // Text escapes a percent sign only where two hex digits follow: "50%" stays, "%41" becomes
    // "%2541". The file form escapes it in "50%" as well. Bytes 0x1F and 0x7F have characters of
    // their own, so they are not escaped as 0x1B is.
    for (const auto& c : cases) {
        EXPECT_EQ(CalcToText(c.name), c.text);
        EXPECT_EQ(CalcToFileName(c.name), c.file);
    }
}

TEST(CalcCharset, TypedTextAndFileNames) {
    // An escape takes exactly two hex digits, so the D and A after "%85" stay letters.
    EXPECT_EQ(TextToCalc("%85DAT"), "\x85"
                                    "DAT");
    // Lower-case hex digits are accepted, and a percent sign with no digits after it stands for
    // itself.
    EXPECT_EQ(TextToCalc("%e9t%"), "\xE9t%");
    EXPECT_EQ(TextToCalc("é"), "\xE9");
    // The extension matches in any mix of case, but ".QV2" is not the extension and stays in the
    // name.
    EXPECT_EQ(CalculatorNameOfFile("prog.Qv"), "prog");
    EXPECT_EQ(CalculatorNameOfFile("GAME.QV2"), "GAME.QV2");
    EXPECT_EQ(CalculatorNameOfFile("ΣDAT.qv"), "\x85"
                                               "DAT");
    // A file name written as raw bytes by an older program keeps its bytes.
    EXPECT_EQ(FileNameToCalc("HI\xFF\x80"), "HI\xFF\x80");

    // A control character is reported by its code alone, and the overline is refused when no x
    // precedes it. The last row holds the bytes FileNameToCalc has just accepted: typed text must
    // be valid UTF-8.
    const std::pair<std::string, std::string> refused[] = {
        {"x€", "The name 'x€' holds the character '€' (U+20AC)"},
        {"\u0305A", "holds the character '\u0305' (U+0305)"},
        {"A\tB", "holds the character U+0009"},
        {"中", "'中' (U+4E2D)"},
        {"HI\xFF\x80", "is not valid UTF-8"},
    };
    for (const auto& [text, message] : refused) {
        try {
            TextToCalc(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const KestrixError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // Raw bytes are kept only when the name is not UTF-8; a well-formed character outside the set
    // is still an error.
    EXPECT_THROW(FileNameToCalc("€.qv"), KestrixError);
}

TEST(CalcCharset, NewNamesTheCalculatorCannotStoreAreRefused) {
    const char* bad[] = {"",   " A",   "A B",  "A'B", "A\"B",  "#A",    "A[",
                         "A]", "A{",   "A}",   "A(",  "A)",    "A,",    "A;",
                         "9A", "\xAB", "\xBB", "A\n", "A\x01", "A\x7F", "A\xA0"};
    for (const char* name : bad) {
        EXPECT_NE(NameProblem(name), "") << name;
        EXPECT_THROW(CheckNewName("OLD", name), KestrixError) << name;
    }
    // The limit is 127 bytes: 128 is refused here and 127 is accepted below.
    EXPECT_NE(NameProblem(std::string(128, 'A')), "");
    const std::string good[] = {"\x85"
                                "DAT",
                                "A1",
                                "\x8D"
                                "LIST",
                                "x\x81",
                                "$$$t",
                                "A.B",
                                std::string(127, 'A')};
    for (const std::string& name : good)
        EXPECT_EQ(NameProblem(name), "") << name;
    try {
        CheckNewName("\x85"
                     "DAT",
                     "1X");
        FAIL();
    } catch (const KestrixError& e) {
        EXPECT_STREQ(e.what(), "Error (Cannot rename 'ΣDAT' to '1X': a name cannot start with a "
                               "digit)");
    }
}

TEST(CalcCharset, FileNamesBeyondTheLimitNameTheEntry) {
    // Σ takes 2 bytes and each → takes 3, so 2 + 126 * 3 = 380. The name is within the
    // calculator's own limit, yet its file name is too long.
    const std::string name = "\x85" + std::string(126, '\x8D'); // 127 bytes, 380 in UTF-8
    const std::string file = ObjectFileName(name);
    try {
        CheckFileNameLength("/tmp", file, name);
        FAIL();
    } catch (const KestrixError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("The name Σ→→→"), std::string::npos) << what;
        EXPECT_NE(what.find("too long for a file name"), std::string::npos) << what;
    }
    EXPECT_NO_THROW(CheckFileNameLength("/tmp",
                                        ObjectFileName("\x85"
                                                       "DAT"),
                                        "\x85"
                                        "DAT"));
}

TEST(CalcCharset, UnknownBytesAreShownEscaped) {
    EXPECT_EQ(EscapeBytes("\x89PNG\r\n"), "\\x89PNG\\x0D\\x0A");
    EXPECT_EQ(EscapeBytes("QVT1"), "QVT1");
}

// A string's text keeps its line feeds as lines; every other byte reads as in a name.
TEST(CalcCharset, MultilineTextKeepsLineFeeds) {
    const std::pair<std::string, std::string> cases[] = {
        {"A\nB", "A\nB"},
        {"\n", "\n"},
        {"\x85X\n\r\t", "\u03a3X\n%0D%09"},
        {"100%25", "100%2525"},
        {"5% \x8D", "5% \u2192"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(CalcToMultilineText(bytes), text);
    // A name has no line feed: the same bytes in a name are escaped.
    EXPECT_EQ(CalcToText("A\nB"), "A%0AB");
}

} // namespace
} // namespace kestrix

namespace kestrix {
namespace {

// Text of several lines: the line feeds stay, a CRLF comes back as LF, and a character the
// calculator lacks is named by its line and column (an escape and the x with its overline are
// one column each).
TEST(CalcCharset, MultilineTextKeepsLineFeedsAndNamesWhereACharacterIsMissing) {
    // These literals need no splitting, since neither the space nor S is a hex digit.
    EXPECT_EQ(CalcToMultilineText("\xAB DUP\n\x8DSTR \xBB\n"), "« DUP\n→STR »\n");
    EXPECT_EQ(CalcToMultilineText("a\rb\n%41"), "a%0Db\n%2541");
    const struct {
        const char* text;
        const char* bytes;
    } good[] = {
        {"« DUP\r\n→STR »\r\n", "\xAB DUP\n\x8DSTR \xBB\n"},
        {"a\n\nb", "a\n\nb"},
        {"%0D and %41", "\r and A"},
        {"", ""},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MultilineTextToCalc(c.text), c.bytes);
    }
    // In the third row x with its overline is column 1, "%41" is column 2 and the euro sign column
    // 3. A carriage return is accepted only before a line feed, so the lone one in "a\rb" is
    // refused.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"ok\nab€", "line 2, column 3: the character '€' (U+20AC) is not in the calculator's "
                    "character set"},
        {"\tX", "line 1, column 1: the character U+0009 is not in the calculator's character set"},
        {"x\xCC\x85%41€", "line 1, column 3: the character '€' (U+20AC)"},
        {"a\rb", "line 1, column 2: the character U+000D"},
        {"1\n2\n→\xFF", "line 3, column 2: the text is not valid UTF-8"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        try {
            MultilineTextToCalc(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const KestrixError& e) {
            // Searching backwards from position 0 can match only at the start, so the message must
            // begin with the line and column.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
    // Every byte round-trips through the text of several lines (a carriage return as %0D).
    std::string all;
    // Appending one char at a time keeps the NUL byte, which building from a C string would lose.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(MultilineTextToCalc(CalcToMultilineText(all)), all);
}

} // namespace
} // namespace kestrix
