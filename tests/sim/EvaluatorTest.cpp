// The simulated calculator's command language: each row runs command lines against a small
// tree and checks where things ended up.
#include "sim/Evaluator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace qvsim {
namespace {

// HOME { A=1 DIR1 { SUB { } B=2 } EMPTY { } }
std::shared_ptr<Node> SmallTree() {
    // Entries are compared in order later, so the Add order is part of the tree: HOME must read "A
    // DIR1/ EMPTY/" and DIR1 "SUB/ B". Changing it means changing the expected strings and the
    // counts 3 and 2 used further down.
    auto home = MakeDir("HOME");
    home->Add(MakeVar("A", PackObjectFile(FileHeader(Family::T1, 'R'), EncodeReal(1))));
    auto dir1 = MakeDir("DIR1");
    dir1->Add(MakeDir("SUB"));
    dir1->Add(MakeVar("B", PackObjectFile(FileHeader(Family::T1, 'R'), EncodeReal(2))));
    home->Add(dir1);
    home->Add(MakeDir("EMPTY"));
    return home;
}

// The entries of a directory as "NAME" or "NAME/" for directories, in order.
std::string Entries(const Node& dir) {
    std::string out;
    // The blank goes in front of a name once something is already written, so an empty directory
    // gives "" and there is never a trailing blank to trip the exact comparisons.
    for (const auto& e : dir.entries)
        out += (out.empty() ? "" : " ") + e->name + (e->isDir ? "/" : "");
    return out;
}

// One row of the table. Every row starts from a new SmallTree, so rows cannot affect each other
// and their order is free.
struct EvalCase {
    const char* what;
    // Run in turn on one evaluator, so the current directory and the stack carry over: "HOME DIR1"
    // in the first line decides where the second line's rename happens.
    std::vector<const char*> lines;
    const char* currentPath; // after the lines
    const char* homeEntries;
    const char* dir1Entries; // "-" when DIR1 is gone
    // Counts everything left at the end, including arguments that a failed command put back.
    std::size_t stackDepth;
    // An error in an earlier line is overwritten by the next one and goes unchecked; such a line
    // shows up through the path, entries or depth instead.
    const char* lastError; // of the last line
};

class EvaluatorTable : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvaluatorTable, LineHasItsEffect) {
    const EvalCase& c = GetParam();
    auto home = SmallTree();
    // The evaluator works on the nodes of home itself, which is why the tree can be inspected
    // through home after the lines have run.
    Evaluator ev(home, CalculatorInfo{});
    std::string error;
    for (const char* line : c.lines)
        error = ev.Run(line);
    EXPECT_EQ(ev.Current().Path(), c.currentPath);
    EXPECT_EQ(Entries(*home), c.homeEntries);
    // Both directions are covered: a DIR1 that vanished fails unless the row says "-", and one
    // that survived fails against "-" because its entries never read that way.
    if (auto dir1 = home->Find("DIR1"))
        EXPECT_EQ(Entries(*dir1), c.dir1Entries);
    else
        EXPECT_STREQ(c.dir1Entries, "-");
    EXPECT_EQ(ev.Stack().size(), c.stackDepth);
    EXPECT_EQ(error, c.lastError);
}

// Rename is a stack exercise: 'A' DUP RCL SWAP PURGE leaves just the value, then 'C' STO consumes
// it and appends C at the end of the directory. Onto 'EMPTY' the STO fails after A is already
// purged, so the value survives on the stack beside the name, depth 2. In the nested IFERR row,
// DROP fails on an empty stack, PGDIR then fails on the variable A and gives 'A' back, and the
// outer THEN adds 7, again depth 2.
INSTANTIATE_TEST_SUITE_P(
    Lines, EvaluatorTable,
    ::testing::Values(
        EvalCase{"change to root", {"HOME  "}, "HOME", "A DIR1/ EMPTY/", "SUB/ B", 0, ""},
        EvalCase{"change to DIR1", {"HOME  DIR1 "}, "HOME/DIR1", "A DIR1/ EMPTY/", "SUB/ B", 0, ""},
        EvalCase{"change to SUB",
                 {"HOME  DIR1 SUB "},
                 "HOME/DIR1/SUB",
                 "A DIR1/ EMPTY/",
                 "SUB/ B",
                 0,
                 ""},
        EvalCase{"HOME after a subdirectory",
                 {"HOME DIR1 SUB", "HOME "},
                 "HOME",
                 "A DIR1/ EMPTY/",
                 "SUB/ B",
                 0,
                 ""},
        EvalCase{"delete a variable",
                 {"'A' IFERR PURGE THEN PGDIR END"},
                 "HOME",
                 "DIR1/ EMPTY/",
                 "SUB/ B",
                 0,
                 ""},
        EvalCase{"delete a non-empty directory goes through THEN",
                 {"'DIR1' IFERR PURGE THEN PGDIR END"},
                 "HOME",
                 "A EMPTY/",
                 "-",
                 0,
                 ""},
        EvalCase{"delete an empty directory",
                 {"'EMPTY' IFERR PURGE THEN PGDIR END"},
                 "HOME",
                 "A DIR1/",
                 "SUB/ B",
                 0,
                 ""},
        EvalCase{"delete of a missing name fails in THEN too",
                 {"'NOPE' IFERR PURGE THEN PGDIR END"},
                 "HOME",
                 "A DIR1/ EMPTY/",
                 "SUB/ B",
                 1,
                 "Undefined Name"},
        EvalCase{"rename a variable",
                 {"'A' DUP RCL SWAP PURGE 'C' STO "},
                 "HOME",
                 "DIR1/ EMPTY/ C",
                 "SUB/ B",
                 0,
                 ""},
        EvalCase{"rename a directory keeps its contents",
                 {"'DIR1' DUP RCL SWAP PGDIR 'D2' STO "},
                 "HOME",
                 "A EMPTY/ D2/",
                 "-",
                 0,
                 ""},
        EvalCase{"rename inside a subdirectory",
                 {"HOME DIR1", "'B' DUP RCL SWAP PURGE 'B2' STO "},
                 "HOME/DIR1",
                 "A DIR1/ EMPTY/",
                 "SUB/ B2",
                 0,
                 ""},
        EvalCase{"rename onto a directory name loses nothing but fails",
                 {"'A' DUP RCL SWAP PURGE 'EMPTY' STO "},
                 "HOME",
                 "DIR1/ EMPTY/",
                 "SUB/ B",
                 2,
                 "Directory Not Allowed"},
        EvalCase{"identification stores the version",
                 {"VERSION DROP '$$$t' STO"},
                 "HOME",
                 "A DIR1/ EMPTY/ $$$t",
                 "SUB/ B",
                 0,
                 ""},
        EvalCase{"CRDIR then enter it",
                 {"'NEW' CRDIR NEW"},
                 "HOME/NEW",
                 "A DIR1/ EMPTY/ NEW/",
                 "SUB/ B",
                 0,
                 ""},
        EvalCase{"an error stops the line",
                 {"DROP 'Z' CRDIR"},
                 "HOME",
                 "A DIR1/ EMPTY/",
                 "SUB/ B",
                 0,
                 "Too Few Arguments"},
        EvalCase{"IFERR without error skips THEN",
                 {"IFERR 1 THEN 2 END"},
                 "HOME",
                 "A DIR1/ EMPTY/",
                 "SUB/ B",
                 1,
                 ""},
        EvalCase{"IFERR with ELSE",
                 {"IFERR 1 THEN 2 ELSE 3 4 END"},
                 "HOME",
                 "A DIR1/ EMPTY/",
                 "SUB/ B",
                 3,
                 ""},
        EvalCase{"nested IFERR",
                 {"IFERR IFERR DROP THEN 'A' PGDIR END THEN 7 END"},
                 "HOME",
                 "A DIR1/ EMPTY/",
                 "SUB/ B",
                 2,
                 ""},
        EvalCase{"unterminated quote is a syntax error",
                 {"'A PURGE"},
                 "HOME",
                 "A DIR1/ EMPTY/",
                 "SUB/ B",
                 0,
                 "Invalid Syntax"},
        EvalCase{"STO with an empty name is refused",
                 {"1 '' STO"},
                 "HOME",
                 "A DIR1/ EMPTY/",
                 "SUB/ B",
                 0,
                 "Invalid Name"}));

// The delete line 'DIR1' IFERR PURGE THEN PGDIR END relies on this: PURGE refuses the directory
// but leaves its name on the stack, where PGDIR finds it as its argument.
TEST(Evaluator, FailingCommandGivesItsArgumentsBack) {
    auto home = SmallTree();
    Evaluator ev(home, CalculatorInfo{});
    EXPECT_EQ(ev.Run("'DIR1' PURGE"), "Non-Empty Directory");
    ASSERT_EQ(ev.Stack().size(), 1u);
    EXPECT_EQ(ev.Stack()[0].kind, Value::Name);
    EXPECT_EQ(ev.Stack()[0].text, "DIR1");
    EXPECT_NE(home->Find("DIR1"), nullptr);
}

// The family and ROM version given in CalculatorInfo must reach what is stored: the family in the
// file header, the version in the text VERSION gives.
TEST(Evaluator, StoredValuesAreObjectsOfTheFamily) {
    auto home = MakeDir("HOME");
    CalculatorInfo info;
    info.family = Family::T2;
    info.rom = "1.24";
    Evaluator ev(home, info);
    EXPECT_EQ(ev.Run("\"hi there\" 'S' STO 42 'N' STO VERSION DROP '$$$t' STO"), "");
    const auto s = home->Find("S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->file.substr(0, 6), "QVQVT2");
    EXPECT_EQ(DecodeString(s->file), "hi there");
    // 42: prologue 02933, exponent 001, mantissa 420000000000, sign 0, low nibble first.
    const std::string real42 =
        std::string("QVQVT2-1") + std::string("\x33\x29\x10\x00\x00\x00\x00\x00\x00\x42\x00", 11);
    // The explicit length 11 keeps the zero bytes, at which a plain C string would end. The 5 + 3
    // + 12 + 1 = 21 nibbles fill ten and a half bytes, and the last high nibble is zero padding.
    EXPECT_EQ(home->Find("N")->file, real42);
    const auto version = DecodeString(home->Find("$$$t")->file);
    // Must hold before the next line dereferences it. The 14 there is the length of "Revision
    // #1.24", ten characters plus the four of info.rom.
    ASSERT_TRUE(version);
    EXPECT_EQ(version->substr(version->size() - 14), "Revision #1.24");
}

// The PC's count of a directory's entries: VARS, SIZE and the arrow-STR conversion store it as
// a string, after a leftover of an earlier count is purged.
TEST(Evaluator, CountOfEntriesIsStoredAsAString) {
    // On the first run PURGE fails and gives the name back, so THEN needs its DROP to clear it; on
    // the second PURGE succeeds and THEN is skipped. The purge has to come before VARS, or the old
    // $$$n would be counted and HOME would give "4" instead of "3".
    const std::string countLine = "'$$$n' IFERR PURGE THEN DROP END VARS SIZE \x8DSTR '$$$n' STO";
    const struct {
        const char* dir; // entered first
        // Subdirectories count as one entry each and their contents do not: HOME has A, DIR1 and
        // EMPTY, hence 3.
        const char* count;
    } cases[] = {{"HOME", "3"}, {"HOME DIR1", "2"}, {"HOME EMPTY", "0"}, {"HOME DIR1 SUB", "0"}};
    for (const auto& c : cases) {
        // A new tree for each directory, since the $$$n stored by one case would otherwise stay
        // behind for the next.
        auto home = SmallTree();
        Evaluator ev(home, CalculatorInfo{});
        ASSERT_EQ(ev.Run(c.dir), "") << c.dir;
        // Twice: the second run finds the first one's variable and does not count it.
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(ev.Run(countLine), "") << c.dir;
            // Looked up in the current directory, not in home, because STO writes where the
            // evaluator stands after c.dir.
            const auto stored = ev.Current().Find("$$$n");
            ASSERT_NE(stored, nullptr) << c.dir;
            EXPECT_EQ(DecodeString(stored->file), c.count) << c.dir << " run " << run;
            // Catches a leftover name from the failed PURGE, which would pile up with each count.
            EXPECT_TRUE(ev.Stack().empty()) << c.dir;
        }
    }
}

// A whole number becomes text without a decimal point, "5" and not "5.", the same form the entry
// count is compared in.
TEST(Evaluator, SizeAndToStringTakeWhatTheCalculatorTakes) {
    const struct {
        const char* line;
        const char* error;
        const char* top; // the string on top of the stack afterwards ("" for none)
    } cases[] = {
        {"\"hello\" SIZE \x8DSTR", "", "5"},
        {"2.5 \x8DSTR", "", "2.5"},
        {"-7 \x8DSTR", "", "-7"},
        {"VARS SIZE \x8DSTR", "", "3"},
        {"1 SIZE", "Bad Argument Type", ""},
        {"SIZE", "Too Few Arguments", ""},
    };
    for (const auto& c : cases) {
        Evaluator ev(SmallTree(), CalculatorInfo{});
        EXPECT_EQ(ev.Run(c.line), c.error) << c.line;
        // Rows with an empty top check the error alone; what a failure leaves on the stack is
        // tested after the loop.
        if (*c.top) {
            ASSERT_EQ(ev.Stack().size(), 1u) << c.line;
            EXPECT_EQ(ev.Stack()[0].kind, Value::String) << c.line;
            EXPECT_EQ(ev.Stack()[0].text, c.top) << c.line;
        }
    }
    // A failed SIZE gives its argument back.
    Evaluator ev(SmallTree(), CalculatorInfo{});
    EXPECT_EQ(ev.Run("1 SIZE"), "Bad Argument Type");
    ASSERT_EQ(ev.Stack().size(), 1u);
    EXPECT_EQ(ev.Stack()[0].real, 1);
}

// VARS gives a real list object, not just something SIZE can count, so it can be stored like any
// other value.
TEST(Evaluator, VarsListCanBeStored) {
    auto home = SmallTree();
    Evaluator ev(home, CalculatorInfo{});
    EXPECT_EQ(ev.Run("VARS 'L' STO"), "");
    const auto list = home->Find("L");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ObjectPrologue(list->file), kPrologueList);
    // Trimming changes nothing when the file ends exactly where its object does, so this fails if
    // the encoded list has bytes left over or a wrong extent.
    EXPECT_EQ(TrimObjectFile(list->file), list->file); // one whole object
}

// A failed line does not clear the stack for the next one. RCL gives 'Q' back, and 1 2 SWAP then
// works above it, leaving 'Q' 2 1 from the bottom up.
TEST(Evaluator, RclOfMissingNameIsAnError) {
    Evaluator ev(SmallTree(), CalculatorInfo{});
    EXPECT_EQ(ev.Run("'Q' RCL"), "Undefined Name");
    EXPECT_EQ(ev.Run("1 2 SWAP"), "");
    // Index 0 is the bottom of the stack, here the returned 'Q'; the size is asserted first
    // because the lines below index up to 2.
    ASSERT_EQ(ev.Stack().size(), 3u);
    EXPECT_EQ(ev.Stack()[1].real, 2);
    EXPECT_EQ(ev.Stack()[2].real, 1);
}

} // namespace
} // namespace qvsim
