// A variable as text and text as a variable. The PC does not know the calculator's built-in
// commands, so it cannot compile or decompile a program itself: the calculator does both, on
// command lines that it evaluates, with two temporary variables of the target directory:
//
//   object to text:  'NAME' RCL \x8DSTR '$$$x' STO          then copy $$$x (a string), remove it
//   text to object:  put the text as the string $$$x, then
//                    IFERR '$$$x' RCL STR\x8D 'NAME' STO THEN ERRM '$$$e' STO END '$$$x' PURGE
//                    and look for $$$e in the listing: there, it holds the calculator's message
//                    for a text it could not compile (NAME is then as it was); copy it, remove it.
//
// (\x8D is the calculator's arrow.) A string variable's text needs no command line: its object
// is read or made on the PC. The temporary variables are removed again whatever happens on the
// PC's side; a line lost in between leaves one behind, which the next connect removes
// (TXModemServer::Connect). Text here is in the calculator's bytes (TextToCalc makes them).
//
// Like Operations.h: a policy as a value, a result as a value, questions to a ReplaceAsker; a
// lost line raises ConnectionError out of every call.
#pragma once

#include "link/ops/Operations.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// The command lines, for the names given (calculator bytes).
std::string ObjectToTextLine(const std::string& name);
std::string TextToObjectLine(const std::string& name);

// The object file of a string object holding text, with the header of the family ("T1" or "T2";
// anything else is taken as T1).
std::string StringObjectFile(std::string_view family, std::string_view text);

struct TextResult {
    enum class Outcome {
        Done,        // text holds the variable's text
        NotListed,   // why: not in the listing
        IsDirectory, // a directory has no text
        Failed,      // why: the calculator made no text of it, or its copy failed
    };
    Outcome outcome = Outcome::Failed;
    std::string text; // calculator bytes; a line break is a line feed
    std::string why;
    explicit operator bool() const { return outcome == Outcome::Done; }
};

// The text of the variable name of the calculator directory dirs. The listing makes the
// directory current; observer's Begin (with name) comes before it.
TextResult ObjectToText(TXModemServer& server, TWalkGuard& walk,
                        const std::vector<std::string>& dirs, const std::string& name,
                        OpObserver& observer);

struct CompileResult {
    enum class Outcome {
        Stored,       // name now holds the object compiled from the text
        Kept,         // name exists and stays (the policy, or the answer): nothing sent
        MayExist,     // kept too: the listing lacks entries, so name may exist
        Refused,      // why: a name the calculator cannot store under, or a directory's
        CompileError, // why: the calculator's own message; name is as it was
        Failed,       // why: the copy of the text failed (transfer says how)
    };
    Outcome outcome = Outcome::Failed;
    std::string why;
    TransferResult transfer; // of the text, when it was sent
    explicit operator bool() const { return outcome == Outcome::Stored; }
};

// Has the calculator compile text into the variable name of dirs. An existing name is replaced
// only as existing says (Ask without an asker keeps it); a directory of that name is refused.
// observer's Begin (with name) comes just before the text is sent.
CompileResult TextToObject(TXModemServer& server, TWalkGuard& walk,
                           const std::vector<std::string>& dirs, const std::string& name,
                           const std::string& text, ExistingName existing, OpObserver& observer,
                           ReplaceAsker* asker = nullptr);

// Stores text as a string variable name of dirs, made on the PC and put as a file with PutFiles
// and the policy (its existing-name rule and its confirmation). The result is the file's.
PutFileResult StoreString(TXModemServer& server, TWalkGuard& walk,
                          const std::vector<std::string>& dirs, const std::string& name,
                          const std::string& text, const PutPolicy& policy, PutObserver& observer,
                          ReplaceAsker* asker = nullptr);

} // namespace kestrix
