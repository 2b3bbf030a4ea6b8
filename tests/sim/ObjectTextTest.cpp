// The simulated calculator's objects as text and back: tables of objects built from their
// layout and the text the calculator writes for them, texts and the objects read from them,
// texts it refuses, and the command lines of the PC's text exchanges run by the evaluator.
#include "sim/ObjectText.h"
#include "sim/Evaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvsim {
namespace {

std::string File(const Nibbles& object) {
    return PackObjectFile(FileHeader(Family::T1, 'R'), object);
}

Nibbles Pointer(std::string_view name) {
    const auto address = BuiltInAddress(name);
    EXPECT_TRUE(address) << name;
    return EncodePointer(address.value_or(0));
}

// Fields written from the layout: binary integer (length 21, sixteen value nibbles) and complex
// (two real bodies, each the real object without its prologue).
Nibbles Binary(std::uint64_t value) {
    NibbleWriter w;
    w.Field(kPrologueBinary, 5);
    w.Field(21, 5);
    for (int k = 0; k < 16; ++k)
        w.Put(static_cast<unsigned>(value >> (4 * k)) & 0xF);
    return w.Get();
}

Nibbles Complex(double re, double im) {
    NibbleWriter w;
    w.Field(kPrologueComplex, 5);
    const Nibbles a = EncodeReal(re);
    const Nibbles b = EncodeReal(im);
    w.Append(Nibbles(a.begin() + 5, a.end()));
    w.Append(Nibbles(b.begin() + 5, b.end()));
    return w.Get();
}

Nibbles Program(const std::vector<Nibbles>& items) {
    return EncodeComposite(kPrologueProgram, items);
}
Nibbles List(const std::vector<Nibbles>& items) {
    return EncodeComposite(kPrologueList, items);
}
Nibbles QuotedName(std::string_view name) {
    return EncodeComposite(kPrologueAlgebraic, {EncodeGlobalName(name)});
}

struct TextCase {
    const char* what;
    Nibbles object;
    std::string text;
};

// Each object written as the calculator writes it, and read back from that text to the same
// bytes.
TEST(ObjectText, ObjectsAreWrittenInTheCalculatorsNotationAndReadBackExactly) {
    const TextCase cases[] = {
        {"integer real", EncodeReal(42), "42."},
        {"negative small real", EncodeReal(-0.001), "-1.E-3"},
        {"twelve digits", EncodeReal(6.28318530718), "6.28318530718"},
        {"trailing zeros", EncodeReal(12500), "12500."},
        {"fraction", EncodeReal(-2.5), "-2.5"},
        {"zero", EncodeReal(0), "0."},
        {"tiny", EncodeReal(1.5e-120), "1.5E-120"},
        {"twelve integer digits", EncodeReal(123456789012.0), "123456789012."},
        {"beyond twelve digits", EncodeReal(1e12), "1.E12"},
        {"complex", Complex(1, -2), "(1.,-2.)"},
        {"binary", Binary(0x1A2B), "# 1A2Bh"},
        {"binary zero", Binary(0), "# 0h"},
        {"name", EncodeGlobalName("BALL"), "'BALL'"},
        {"empty list", List({}), "{ }"},
        {"list", List({EncodeReal(2), EncodeReal(3), EncodeString("A"), EncodeGlobalName("X")}),
         "{ 2. 3. \"A\" X }"},
        {"nested", List({List({EncodeReal(1)}), Program({Pointer("DUP")})}),
         "{ { 1. } \xAB DUP \xBB }"},
        {"program",
         Program({EncodeReal(3), EncodeGlobalName("BALL"), Pointer("DUP"), Pointer("+"),
                  EncodeString("PONG!"), Pointer("DISP")}),
         "\xAB 3. BALL DUP + \"PONG!\" DISP \xBB"},
        {"quoted name in a program", Program({QuotedName("A"), Pointer("PURGE")}),
         "\xAB 'A' PURGE \xBB"},
        {"the calculator's own characters",
         Program({Pointer("\x8DSTR"), Pointer("\x89"), EncodeGlobalName("\x87R")}),
         "\xAB \x8DSTR \x89 \x87R \xBB"},
        {"structure words", Program({Pointer("IF"), Pointer("THEN"), Pointer("END")}),
         "\xAB IF THEN END \xBB"},
        {"local names",
         Program({Pointer("\x8D"), EncodeLocalName("A"), EncodeLocalName("B"),
                  Program({EncodeLocalName("A"), EncodeLocalName("B"), Pointer("*"),
                           EncodeGlobalName("C")})}),
         "\xAB \x8D A B \xAB A B * C \xBB \xBB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decompiled written = DecompileObject(File(c.object));
        ASSERT_TRUE(written.text) << written.error;
        EXPECT_EQ(*written.text, c.text);
        const Compiled read = CompileText(c.text);
        ASSERT_EQ(read.error, "");
        ASSERT_EQ(read.items.size(), 1u);
        EXPECT_EQ(File(read.items[0].object), File(c.object));
    }
}

// A string's text is its characters (the calculator gives a string back unchanged); inside a
// composite it is quoted. A command with no name in the table is written as the calculator
// writes one it cannot name. Types it has no text for are refused with its own message.
TEST(ObjectText, StringsUnnamedCommandsAndTypesWithoutText) {
    EXPECT_EQ(DecompileObject(File(EncodeString("two\nlines"))).text, "two\nlines");
    EXPECT_EQ(DecompileObject(File(Program({EncodePointer(0x3ABCD)}))).text, "\xAB External \xBB");
    NibbleWriter graphic;
    graphic.Field(0x02B1E, 5);
    graphic.Field(15, 5);
    graphic.Field(1, 5);
    graphic.Field(1, 5);
    const Decompiled none = DecompileObject(File(graphic.Get()));
    EXPECT_FALSE(none.text);
    EXPECT_EQ(none.error, "Bad Argument Type");
}

// The forms of text a person types: other spellings of numbers, any blanks, and brackets
// without blanks around them.
TEST(ObjectText, TypedFormsReadAsTheirObjects) {
    const TextCase cases[] = {
        {"integer", EncodeReal(42), "42"},
        {"leading point", EncodeReal(0.5), ".5"},
        {"exponent", EncodeReal(-2500), "-2.5E3"},
        {"small e", EncodeReal(0.001), "1e-3"},
        {"plus sign", EncodeReal(7), "+7."},
        {"leading zeros", EncodeReal(7), "007"},
        {"rounded to twelve digits", EncodeReal(2.0 / 3.0), "0.66666666666666"},
        {"rounding carries", EncodeReal(1), "0.9999999999999"},
        {"line feeds and carriage returns", Program({Pointer("DUP"), Pointer("+")}),
         "\xAB\r\n  DUP\r\n  +\n\xBB"},
        {"no blanks at brackets", List({Program({Pointer("DUP")}), EncodeString("S")}),
         "{\xAB"
         "DUP\xBB\"S\"}"},
        {"binary without blank", Binary(255), "#FFh"},
        {"binary decimal", Binary(255), "# 255d"},
        {"binary octal and binary", List({Binary(8), Binary(5)}), "{ # 10o # 101b }"},
        {"complex with a blank", Complex(1.5, 2), "( 1.5 2 )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Compiled read = CompileText(c.text);
        ASSERT_EQ(read.error, "");
        ASSERT_EQ(read.items.size(), 1u);
        EXPECT_EQ(File(read.items[0].object), File(c.object));
    }
}

// Several objects go on the stack in order; a bare word outside a program is one to run.
TEST(ObjectText, TopLevelObjectsAndWordsToRun) {
    const Compiled read = CompileText("1 'A' DUP X");
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.items.size(), 4u);
    EXPECT_EQ(read.items[0].word, "");
    EXPECT_EQ(read.items[1].object, EncodeGlobalName("A"));
    EXPECT_EQ(read.items[1].word, "");
    EXPECT_EQ(read.items[2].word, "DUP");
    EXPECT_EQ(read.items[3].word, "X");
}

TEST(ObjectText, TextItCannotReadIsInvalidSyntax) {
    const char* texts[] = {
        "\xAB DUP", "{ 1 2", "\xBB", "1 }", "\"open",   "1.2.3",         "# 12",  "# 1Gh", "'1A'",
        "(1,2,3)",  "(1,2",  "1E",   "2X",  "{ 1 \xBB", "\xAB 1 } \xBB", "'A B'", "# ",    "-.",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Compiled read = CompileText(text);
        EXPECT_EQ(read.error, "Invalid Syntax");
        EXPECT_TRUE(read.items.empty());
    }
}

// Every variable of the demo memory that has a text comes back from it byte for byte.
TEST(ObjectText, DemoVariablesRoundTrip) {
    const auto home = BuildDemoTree(Family::T1, 'R');
    int written = 0;
    std::vector<const Node*> pending{home.get()};
    while (!pending.empty()) {
        const Node* dir = pending.back();
        pending.pop_back();
        for (const auto& e : dir->entries) {
            if (e->isDir) {
                pending.push_back(e.get());
                continue;
            }
            if (ObjectPrologue(e->file) == kPrologueString)
                continue;
            const Decompiled text = DecompileObject(e->file);
            if (!text.text)
                continue; // a type without a text of its own
            SCOPED_TRACE(e->Path() + ": " + *text.text);
            ++written;
            EXPECT_EQ(text.text->find("External"), std::string::npos);
            const Compiled read = CompileText(*text.text);
            ASSERT_EQ(read.error, "");
            ASSERT_EQ(read.items.size(), 1u);
            EXPECT_EQ(File(read.items[0].object), TrimObjectFile(e->file));
        }
    }
    EXPECT_GE(written, 5); // the programs, the list and the reals of the demo
}

// The PC's command lines, run as the calculator runs them.
class TextLines : public ::testing::Test {
protected:
    std::shared_ptr<Node> home = MakeDir("HOME");
    Evaluator ev{home, CalculatorInfo{}};

    void Text(const std::string& text) { home->Add(MakeVar("$$$x", File(EncodeString(text)))); }
    std::string Names() const {
        std::string out;
        for (const auto& e : home->entries)
            out += (out.empty() ? "" : " ") + e->name;
        return out;
    }
    const std::string compile =
        "IFERR '$$$x' RCL STR\x8D 'P' STO THEN ERRM '$$$e' STO END '$$$x' PURGE";
};

TEST_F(TextLines, CompileStoresTheObjectAndRemovesTheText) {
    Text("\xAB DUP + \xBB");
    EXPECT_EQ(ev.Run(compile), "");
    EXPECT_EQ(Names(), "P");
    EXPECT_EQ(home->Find("P")->file, File(Program({Pointer("DUP"), Pointer("+")})));
}

TEST_F(TextLines, FailedCompileLeavesTheMessageAndNothingElse) {
    home->Add(MakeVar("P", File(EncodeReal(1))));
    Text("\xAB DUP");
    EXPECT_EQ(ev.Run(compile), "");
    EXPECT_EQ(Names(), "P $$$e");
    EXPECT_EQ(home->Find("P")->file, File(EncodeReal(1)));
    EXPECT_EQ(DecodeString(home->Find("$$$e")->file), "Invalid Syntax");
}

TEST_F(TextLines, ObjectToTextStoresTheText) {
    home->Add(MakeVar("L", File(List({EncodeReal(1), EncodeString("A")}))));
    EXPECT_EQ(ev.Run("'L' RCL \x8DSTR '$$$x' STO"), "");
    EXPECT_EQ(DecodeString(home->Find("$$$x")->file), "{ 1. \"A\" }");
    EXPECT_EQ(ev.Run("'NONE' RCL \x8DSTR '$$$y' STO"), "Undefined Name");
    EXPECT_FALSE(home->Find("$$$y"));
    EXPECT_EQ(ev.Run("IFERR 'NONE' RCL THEN ERRM END"), "");
    ASSERT_FALSE(ev.Stack().empty());
    EXPECT_EQ(ev.Stack().back().text, "Undefined Name");
}

// The connect's line removes a stale text and message, and says nothing when there is none.
TEST_F(TextLines, ConnectLineRemovesStaleTemporaries) {
    const std::string line = "'$$$x' IFERR PURGE THEN DROP END '$$$e' IFERR PURGE THEN DROP END";
    EXPECT_EQ(ev.Run(line), "");
    EXPECT_EQ(Names(), "");
    Text("left");
    home->Add(MakeVar("$$$e", File(EncodeString("Invalid Syntax"))));
    EXPECT_EQ(ev.Run(line), "");
    EXPECT_EQ(Names(), "");
}

} // namespace
} // namespace qvsim
