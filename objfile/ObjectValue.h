// What a calculator object holds, as a tree of values, and the two ways a person sees it: text
// in the calculator's own notation and, for a graphic, a picture.
//
// DecodeObjectFile reads an object file (the 8-byte header of FixObj.h, then one object) into
// an ObjectValue tree: the object's type, its fields and its children. It never fails: what it
// cannot read (a field past the end of the data, a nesting too deep, the time limit) becomes a
// node of type Damaged that says why and at which nibble, and the decoding of everything before
// it stands. It reads no byte outside the data, recurses on no input (an explicit stack keeps
// the open composites), stops at kValueDepthLimit levels of nesting and within the walk's time
// limit, and keeps at most kValueNodeLimit nodes.
//
// The layouts it reads, after the 5-nibble prologue (fields least significant nibble first;
// "length" is a 5-nibble field that counts its own 5 nibbles and the body after it):
//
//   real 0x02933          exponent (3 nibbles, ten's complement when negative), mantissa
//                         (12 decimal digits d.ddddddddddd), sign (0, or 9 for negative)
//   long real 0x02955     exponent (5), mantissa (15), sign (1)
//   complex 0x02977       two real bodies, real part first; long complex 0x0299D: two long ones
//   character 0x029BF     the character (2)
//   system binary 0x02911 the value (5)
//   string 0x02A2C        length, then the characters (2 nibbles each)
//   binary 0x02A4E        length, then the value's nibbles (16 on the calculator)
//   array 0x029E8         length, element prologue (5), dimension count (5), each dimension
//                         (5, rows first), then the elements' bodies without their prologues,
//                         last dimension fastest
//   graphic 0x02B1E       length, height (5), width (5), then height rows of
//                         2 x ceil(width / 8) nibbles; bit k of a row's nibble j is the pixel
//                         4 j + k from the left, a set bit dark
//   global name 0x02E48, local name 0x02E6D
//                         character count (2), the characters
//   library name 0x02E92  library number (3), command number (3)
//   tagged 0x02AFC        character count (2), the tag's characters, the object
//   list 0x02A74, program 0x02D9D, algebraic 0x02AB8, unit 0x02ADA, and in T2 files matrix
//   0x02686               the objects, then the end marker 0x0312B
//   directory 0x02A96     attached library count (3), offset (5, from this field) to the last
//                         entry; each entry is a link (5, from the link to the previous entry's
//                         name count, 0 for the first), name count (2), the name, the name count
//                         again (2), the object
//   T2 integer 0x02614    length, decimal digits least significant first, sign (0 or 9)
//   T2 long real 0x0263A  two integer bodies (length, digits, sign): mantissa m, exponent e,
//                         the value m x 10^e
//
// Any other prologue of the family's table (FixObj.h) is kept as a node of type Opaque with its
// size. Inside a composite, a 5-nibble value that is no prologue of the table is a reference to
// a built-in command of the calculator (type BuiltIn, with its address): the PC does not know
// the calculator's command names.
//
// Everything here is a pure function of its arguments: safe from any thread.
#pragma once

#include "objfile/FixObj.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

enum class ValueType {
    Real,          // text: the number in the calculator's notation ("42.", "-1.E-3")
    LongReal,      // text, as Real with up to 15 digits
    Complex,       // items: two Real nodes (LongReal for a long complex)
    String,        // text: the characters (calculator bytes)
    Character,     // text: the one character
    BinaryInteger, // text: upper-case hexadecimal digits without leading zeros ("1A2B", "0")
    SystemBinary,  // text: decimal digits
    Integer,       // T2 integer. text: decimal digits, "-" in front when negative
    GlobalName,    // text: the name (calculator bytes)
    LocalName,     // text: the name
    LibraryName,   // library, command: the two numbers
    List,          // items
    Program,       // items
    Algebraic,     // items, in the order the calculator stores them
    Unit,          // items
    Matrix,        // T2 symbolic matrix. items: its rows (themselves Matrix or List nodes)
    Array,         // dims (rows first) and items: the elements, row after row
    Tagged,        // text: the tag; items: the one tagged object
    Directory,     // items: its entries, each with its name in entryName
    Graphic,       // width, height, pixels
    BuiltIn,       // address: a built-in command of the calculator (no prologue)
    Opaque,        // a type of the table that is not decoded (code, library, backup, ...)
    Damaged,       // why, at nibble offset: what could not be read
};

// The name of a type for people and for JSON's "type" ("real number", "long real", "complex
// number", "string", "character", "binary integer", "system binary", "integer", "global name",
// "local name", "library name", "list", "program", "algebraic", "unit", "matrix", "array",
// "tagged", "directory", "graphic", "built-in", "damaged"). For Opaque the node's typeName.
const char* ValueTypeName(ValueType type);

struct ObjectValue {
    ValueType type = ValueType::Damaged;
    std::uint32_t prologue = 0; // the object's prologue; the address for BuiltIn
    std::size_t offset = 0;     // nibble of the file where the object starts
    std::size_t nibbles = 0;    // its length; for Damaged, what was read before the damage

    std::string text;          // see ValueType
    std::string entryName;     // a directory entry's name (calculator bytes)
    const char* typeName = ""; // Opaque: the name of its type ("code", "library", ...)
    const char* why = "";      // Damaged: "it runs past the end of the data", ...

    std::vector<ObjectValue> items;
    std::vector<std::size_t> dims; // Array
    unsigned library = 0, command = 0;
    std::uint32_t address = 0; // BuiltIn

    // Graphic: width x height pixels, top row first, each row ceil(width / 8) bytes, the most
    // significant bit of a byte leftmost, a set bit dark (the rows of a PBM or a 1-bit PNG,
    // inverted for PNG's white = 1).
    std::size_t width = 0, height = 0;
    std::string pixels;
    bool IsDark(std::size_t x, std::size_t y) const;

    // Whether this node or one below it is Damaged.
    bool HasDamage() const;
};

// Nesting deeper than this is a Damaged node ("nested too deep").
inline constexpr std::size_t kValueDepthLimit = 256;
// Nodes beyond this many are left out; the composite that would hold them ends with a Damaged
// node ("too many objects to show"). A calculator's whole memory holds fewer; the limit bounds
// the tree's memory for any input.
inline constexpr std::size_t kValueNodeLimit = 200'000;

// Decodes the one object of an object file. The family (the table of prologues) comes from
// byte 5 as in WalkObjectFile. A file too short for the header is a Damaged node at offset 0.
ObjectValue DecodeObjectFile(std::string_view data, const WalkClock& now = {});

struct TextOptions {
    // Stop after this many bytes of text and end it with "..." (0: the whole text).
    std::size_t maxBytes = 0;
};

// The value as the calculator's stack shows it and its command line reads it, in calculator
// bytes (CalcToText makes UTF-8 of them): 42.  -1.E-3  (1.,2.)  "text"  { 1. 2. "A" }
// [[ 1. 2. ] [ 3. 4. ]]  # 1A2Bh  :TAG: 5.  'NAME' (a name inside a composite without the
// apostrophes)  « 3. BALL PTR 1FB87 »  and Graphic 131 × 64. A built-in command is written
// "PTR " and its five hexadecimal digits. A directory is its entries, one a line, with their
// types and sizes; an Opaque object its type and size; a Damaged node its reason and offset.
std::string ValueText(const ObjectValue& value, const TextOptions& options = {});

// The tree as JSON (UTF-8, names and strings through CalcToText's character mapping): every node
// has "type"; see the tool's manual page for the fields of each type.
std::string ValueJson(const ObjectValue& value);

} // namespace kestrix
