// A variable as text and text compiled into a variable, against a simulated calculator: the
// round trip of a program, a string's text read and stored on the PC alone, a compile error,
// an existing name under each policy, names refused before anything is sent, and a line that
// drops in the middle of a compile, whose leftover the next connect removes.
#include "Answers.h"
#include "ConnectedServer.h"
#include "TempFolder.h"
#include "link/ops/TextOps.h"
#include "sim/ObjectText.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace kestrix {
namespace {

using namespace test;
namespace fs = std::filesystem;
using Outcome = CompileResult::Outcome;

// The variable of dirs as the calculator holds it now ("" when there is none).
std::string Fetch(TXModemServer& server, const std::vector<std::string>& dirs,
                  const std::string& name) {
    TWalkGuard walk;
    OpObserver quiet;
    const ReadResult read = ReadVariable(server, walk, dirs, name, {}, quiet);
    return read ? qvsim::TrimObjectFile(read.data) : "";
}

std::set<std::string> Names(TXModemServer& server, const std::vector<std::string>& dirs) {
    std::set<std::string> names;
    for (const auto& e : server.ListDir(ObjectPath(dirs)).entries)
        names.insert(e->Name);
    return names;
}

bool HasTemporaries(const std::set<std::string>& names) {
    return names.count(kTextVariable) || names.count(kErrorVariable);
}

// An object file as the simulator makes it, from its own encoders.
std::string SimFile(const qvsim::Nibbles& object) {
    return qvsim::PackObjectFile(qvsim::FileHeader(qvsim::Family::T1, 'R'), object);
}
qvsim::Nibbles Command(std::string_view name) {
    return qvsim::EncodePointer(qvsim::BuiltInAddress(name).value());
}

// Text out, edited, text in: the program comes back as the edit says, byte for byte, and the
// unedited text gives the very object it came from.
TEST(TextOps, ProgramRoundTripsThroughItsText) {
    ConnectedServer<> s;
    TWalkGuard walk;
    OpObserver quiet;
    const std::vector<std::string> math = {"MATH"};
    const std::string original = Fetch(s.server, math, "SQ");
    const TextResult text = ObjectToText(s.server, walk, math, "SQ", quiet);
    ASSERT_TRUE(text) << text.why;
    EXPECT_EQ(text.text, "\xAB DUP -2.5 + \xBB");
    EXPECT_FALSE(HasTemporaries(Names(s.server, math)));

    CompileResult same =
        TextToObject(s.server, walk, math, "SQ2", text.text, ExistingName::Replace, quiet);
    ASSERT_TRUE(same) << same.why;
    EXPECT_EQ(Fetch(s.server, math, "SQ2"), original);

    std::string edited = text.text;
    edited.replace(edited.find("-2.5"), 4, "4. *");
    const CompileResult put =
        TextToObject(s.server, walk, math, "SQ", edited, ExistingName::Replace, quiet);
    ASSERT_TRUE(put) << put.why;
    EXPECT_EQ(Fetch(s.server, math, "SQ"),
              SimFile(qvsim::EncodeComposite(
                  qvsim::kPrologueProgram,
                  {Command("DUP"), qvsim::EncodeReal(4), Command("*"), Command("+")})));
    const std::set<std::string> names = Names(s.server, math);
    EXPECT_FALSE(HasTemporaries(names));
    EXPECT_TRUE(names.count("SQ2"));
}

// A string's text is read and written on the PC: no command line reaches the calculator, and
// the line breaks stay.
TEST(TextOps, StringTextNeedsNoCommandLine) {
    ConnectedServer<> s;
    TWalkGuard walk;
    OpObserver quiet;
    const TextResult note = ObjectToText(s.server, walk, {}, "NOTE", quiet);
    ASSERT_TRUE(note) << note.why;
    EXPECT_EQ(note.text, "Buy batteries");

    PutObserver seen;
    const PutFileResult stored =
        StoreString(s.server, walk, {}, "TODO", "milk\nbread", PutPolicy{}, seen);
    ASSERT_EQ(stored.outcome, PutFileResult::Outcome::Stored) << stored.why;
    const TextResult back = ObjectToText(s.server, walk, {}, "TODO", quiet);
    EXPECT_EQ(back.text, "milk\nbread");
    EXPECT_EQ(Fetch(s.server, {}, "TODO"), SimFile(qvsim::EncodeString("milk\nbread")));
    for (const auto& line : s.sim.LogLines("eval "))
        EXPECT_EQ(line.find("RCL"), std::string::npos) << line;
}

// Text the calculator cannot compile: its message comes back, the variable is as it was and no
// temporary variable is left.
TEST(TextOps, CompileErrorGivesTheCalculatorsMessageAndLeavesNothing) {
    ConnectedServer<> s;
    TWalkGuard walk;
    OpObserver quiet;
    const std::string before = Fetch(s.server, {}, "HELLO");
    const char* texts[] = {"\xAB \"Hello\" DISP", "{ 1 2 \xBB", "1.2.3"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const CompileResult r =
            TextToObject(s.server, walk, {}, "HELLO", text, ExistingName::Replace, quiet);
        EXPECT_EQ(r.outcome, Outcome::CompileError);
        EXPECT_EQ(r.why, "Invalid Syntax");
        EXPECT_EQ(Fetch(s.server, {}, "HELLO"), before);
        EXPECT_FALSE(HasTemporaries(Names(s.server, {})));
    }
    // A text whose commands fail as the calculator runs it: its message too.
    const CompileResult r =
        TextToObject(s.server, walk, {}, "NEW", "'NONE' RCL", ExistingName::Replace, quiet);
    EXPECT_EQ(r.outcome, Outcome::CompileError);
    EXPECT_EQ(r.why, "Undefined Name");
    const std::set<std::string> names = Names(s.server, {});
    EXPECT_FALSE(names.count("NEW"));
    EXPECT_FALSE(HasTemporaries(names));
}

// A name that is there already: compiled over only when the policy or the answer says so, and
// asked about once; a directory of that name and a name the calculator cannot store under are
// refused before anything is sent.
TEST(TextOps, ExistingNameFollowsThePolicy) {
    const struct {
        const char* what;
        ExistingName existing;
        bool answer;
        bool useAsker;
        Outcome outcome;
        std::size_t asked;
    } cases[] = {
        {"replace", ExistingName::Replace, false, true, Outcome::Stored, 0},
        {"keep", ExistingName::Keep, true, true, Outcome::Kept, 0},
        {"ask, yes", ExistingName::Ask, true, true, Outcome::Stored, 1},
        {"ask, no", ExistingName::Ask, false, true, Outcome::Kept, 1},
        {"ask, nobody to ask", ExistingName::Ask, true, false, Outcome::Kept, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectedServer<> s;
        TWalkGuard walk;
        OpObserver quiet;
        Answers answers(c.answer);
        const std::string before = Fetch(s.server, {}, "X");
        const CompileResult r = TextToObject(s.server, walk, {}, "X", "7.", c.existing, quiet,
                                             c.useAsker ? &answers : nullptr);
        EXPECT_EQ(r.outcome, c.outcome) << r.why;
        EXPECT_EQ(answers.asked.size(), c.asked);
        const std::string after = Fetch(s.server, {}, "X");
        if (c.outcome == Outcome::Stored)
            EXPECT_EQ(after, SimFile(qvsim::EncodeReal(7)));
        else
            EXPECT_EQ(after, before);
        EXPECT_EQ(s.sim.LogLines("stored ").empty(), c.outcome != Outcome::Stored);
        // A new name needs no question under any policy.
        const CompileResult fresh = TextToObject(s.server, walk, {}, "FRESH", "8.", c.existing,
                                                 quiet, c.useAsker ? &answers : nullptr);
        EXPECT_EQ(fresh.outcome, Outcome::Stored) << fresh.why;
        EXPECT_EQ(answers.asked.size(), c.asked);
    }
    ConnectedServer<> s;
    TWalkGuard walk;
    OpObserver quiet;
    for (const char* name : {"GAMES", "A B", "1X", "it's"}) {
        SCOPED_TRACE(name);
        const CompileResult r =
            TextToObject(s.server, walk, {}, name, "1.", ExistingName::Replace, quiet);
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_FALSE(r.why.empty());
    }
    EXPECT_TRUE(s.sim.LogLines("stored ").empty());
    EXPECT_TRUE(s.sim.LogLines("eval IFERR").empty());
}

TEST(TextOps, DirectoriesAndMissingNamesHaveNoText) {
    ConnectedServer<> s;
    TWalkGuard walk;
    OpObserver quiet;
    EXPECT_EQ(ObjectToText(s.server, walk, {}, "GAMES", quiet).outcome,
              TextResult::Outcome::IsDirectory);
    const TextResult none = ObjectToText(s.server, walk, {}, "NONE", quiet);
    EXPECT_EQ(none.outcome, TextResult::Outcome::NotListed);
    EXPECT_FALSE(none.why.empty());
    // Reals and lists are written by the calculator.
    EXPECT_EQ(ObjectToText(s.server, walk, {}, "Y", quiet).text, "-1.E-3");
    EXPECT_EQ(ObjectToText(s.server, walk, {"MATH"}, "PRIMES", quiet).text, "{ 2. 3. 5. 7. 11. }");
    EXPECT_FALSE(HasTemporaries(Names(s.server, {"MATH"})));
}

// The line drops right after the calculator has run the compile (its message is in $$$e, the
// variable as it was): the operation raises the lost line, and the next connect to that
// calculator removes the leftover with the command line every connect sends.
TEST(TextOps, LineLostDuringCompileLeavesATemporaryThatTheNextConnectRemoves) {
    TempFolder dump;
    const std::string before = [&] {
        ConnectedServer<> s;
        return Fetch(s.server, {}, "X");
    }();
    {
        ConnectedServer<> s({"--vanish-on-eval", "ERRM", "--dump-tree", dump.Path()});
        TWalkGuard walk;
        OpObserver quiet;
        EXPECT_THROW(
            TextToObject(s.server, walk, {}, "X", "\xAB DUP", ExistingName::Replace, quiet),
            ConnectionError);
        s.sim.Stop();
    }
    ASSERT_TRUE(fs::exists(dump / "$$$e.qv"));
    EXPECT_FALSE(fs::exists(dump / "$$$x.qv"));
    // A text left by a line lost before the compile ran.
    StringToFile(SimFile(qvsim::EncodeString("1.")), dump / "$$$x.qv");

    ConnectedServer<> s({"--tree", dump.Path()});
    // The removal is the connect's one command line for it, the same with nothing to remove.
    const std::string removal = "eval '$$$x' IFERR PURGE THEN DROP END '$$$e' IFERR PURGE";
    EXPECT_EQ(s.sim.LogLines(removal).size(), 1u);
    const std::size_t evals = s.sim.LogLines("eval ").size();
    EXPECT_EQ(evals, ConnectedServer<>().sim.LogLines("eval ").size());
    const std::set<std::string> names = Names(s.server, {});
    EXPECT_FALSE(HasTemporaries(names));
    EXPECT_EQ(Fetch(s.server, {}, "X"), before);
}

} // namespace
} // namespace kestrix
