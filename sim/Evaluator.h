// The calculator's command language, as far as the PC's command lines need it: a tokenizer and
// a stack machine over the memory tree. Words: HOME, UPDIR, directory names (enter them),
// 'NAME' (push a name), numbers, "strings", IFERR ... THEN ... [ELSE ...] END, PURGE, PGDIR,
// DUP, DROP, SWAP, RCL, STO, CRDIR, VERSION, CLEAR, VARS, SIZE, ERRM, \x8DSTR and STR\x8D (the
// arrow is the calculator's byte 0x8D; the objects as text are those of ObjectText.h).
//
// As on the calculator, a command that fails leaves the stack as it was before the command
// (its arguments are given back), so 'A' IFERR PURGE THEN PGDIR END can hand the name on to
// PGDIR when A is a directory.
#pragma once

#include "sim/Tree.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

// A name the calculator can store under: 1 to 127 bytes, not starting with a digit, no
// blanks, quotes, brackets, '#' or control characters.
bool IsValidName(std::string_view name);

struct Value {
    enum Kind { Real, String, Name, Object, Directory, List };
    Kind kind = Real;
    double real = 0;
    std::string text;          // String, Name: the characters; Object: the object file
    std::shared_ptr<Node> dir; // Directory
    std::vector<Value> items;  // List
};

struct CalculatorInfo {
    Family family = Family::T1;
    std::string rom = "R";
    // The two strings VERSION leaves on the stack: the version (level 2) and the copyright.
    std::string VersionText() const;
    std::string CopyrightText() const;
    std::string Header() const; // the header of every object file this calculator makes
};

class Evaluator {
public:
    Evaluator(std::shared_ptr<Node> home, CalculatorInfo info);

    // Evaluates one command line. Returns the errors that were not caught by IFERR ("" when
    // the line ran to its end). An error stops the line, as on the calculator.
    std::string Run(std::string_view line);

    Node& Current() { return *current_; }
    std::shared_ptr<Node> Home() { return home_; }
    std::vector<Value>& Stack() { return stack_; }
    const CalculatorInfo& Info() const { return info_; }
    // Sets the current directory to HOME (after the tree has been replaced, say).
    void Reset(std::shared_ptr<Node> home);

private:
    struct Token {
        enum Kind { Word, QuotedName, String } kind;
        std::string text;
    };
    static std::vector<Token> Tokenize(std::string_view line);
    void Exec(const std::vector<Token>& tokens, std::size_t begin, std::size_t end);
    void ExecToken(const Token& token);
    void ExecWord(const std::string& word);
    std::size_t FindMatching(const std::vector<Token>& tokens, std::size_t from, std::size_t end,
                             std::string_view word) const;
    Value Pop();
    std::string PopName();
    void Need(std::size_t count) const;
    std::shared_ptr<Node> Lookup(const std::string& name) const; // current dir, then parents
    std::string ObjectFileOf(const Value& value) const;
    Nibbles ObjectOf(const Value& value) const; // the object of a value that is no directory

    std::shared_ptr<Node> home_;
    Node* current_;
    CalculatorInfo info_;
    std::vector<Value> stack_;
    std::string lastError_; // the message ERRM gives: the last error of any line
};

} // namespace qvsim
