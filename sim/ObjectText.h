// The simulated calculator's objects as text and back: what its \x8DSTR writes and its STR\x8D
// reads (the arrow is the calculator's byte 0x8D).
//
// The text is the calculator's notation, in its own bytes: a real as 42. -1.E-3 6.28318530718
// (the twelve digits it holds, trailing zeros dropped, an exponent when the point would not sit
// among them), a complex as (1.,2.), a binary integer as # 1A2Bh, a string in double quotes, a
// global name quoted ('A') on its own and bare inside a list or program, a list as { 1. A },
// a program as « DUP 2. + » (0xAB and 0xBB) with each built-in command by its name, and an
// algebraic that holds one name as 'A'. A built-in command that is not in the table below is
// written External, as the calculator writes a command it has no name for.
//
// Reading accepts any blanks (line feeds and carriage returns too) between the objects, and
// numbers in the usual forms (42 42. .5 -2.5E3 1e-3). What it cannot read is "Invalid Syntax",
// the calculator's own message.
#pragma once

#include "sim/Objects.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

// A built-in command of the simulated calculator: its name and the address a program holds.
struct BuiltIn {
    std::string_view name; // calculator bytes
    std::uint32_t address;
};
std::span<const BuiltIn> BuiltIns();

// The addresses of the commands that the demo memory's programs hold.
constexpr std::uint32_t kCmdPlus = 0x1AD09;
constexpr std::uint32_t kCmdDup = 0x1FB87;
constexpr std::uint32_t kCmdDisp = 0x1EC75;
constexpr std::uint32_t kCmdTimes = 0x1ADEE;
constexpr std::uint32_t kCmdLocalBind = 0x235FE; // -> binds the local names that follow it
// Closes the value and units of a unit object; no command of its own.
constexpr std::uint32_t kCmdUnitEnd = 0x10B5E;
std::optional<std::uint32_t> BuiltInAddress(std::string_view name);
std::optional<std::string_view> BuiltInName(std::uint32_t address);

// The text of the object in the object file (a string's text is its characters, unquoted, as
// \x8DSTR gives a string back unchanged), or the calculator's error when it cannot write that
// type ("Bad Argument Type").
struct Decompiled {
    std::optional<std::string> text;
    std::string error;
};
Decompiled DecompileObject(std::string_view file);

// The objects the text holds, in order, as they go on the stack. A bare word outside a list or
// program (a built-in command or a global name) is one that the evaluator runs: its item keeps
// the word. error is "Invalid Syntax" when the text cannot be read, and then items is empty.
struct CompiledItem {
    Nibbles object;
    std::string word; // a bare word to run; "" for an object that goes on the stack as it is
};
struct Compiled {
    std::vector<CompiledItem> items;
    std::string error;
};
Compiled CompileText(std::string_view text);

// The real number text alone (42. -1.E-3), for the twelve-digit object of EncodeReal; nullopt
// when its digits are not decimal.
std::optional<std::string> RealObjectText(const Nibbles& object, std::size_t at = 0);

} // namespace qvsim
