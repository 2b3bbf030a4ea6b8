// Calculator objects as the simulated calculator keeps them: an object file is an 8-byte
// header ("QVQVT1" or "QVQVT2", a hyphen, one revision byte) followed by one object written
// as nibbles, low nibble of each byte first. This file builds such objects and walks them to
// find where an object ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

enum class Family { T1, T2 };

using Nibbles = std::vector<std::uint8_t>;

// Prologues of the objects the simulator builds itself.
constexpr std::uint32_t kPrologueReal = 0x02933;
constexpr std::uint32_t kPrologueString = 0x02A2C;
constexpr std::uint32_t kPrologueList = 0x02A74;
constexpr std::uint32_t kPrologueProgram = 0x02D9D;
constexpr std::uint32_t kPrologueGlobalName = 0x02E48;
constexpr std::uint32_t kPrologueDirectory = 0x02A96;
constexpr std::uint32_t kPrologueComplex = 0x02977;
constexpr std::uint32_t kPrologueCharacter = 0x029BF;
constexpr std::uint32_t kPrologueArray = 0x029E8;
constexpr std::uint32_t kPrologueBinary = 0x02A4E;
constexpr std::uint32_t kPrologueAlgebraic = 0x02AB8;
constexpr std::uint32_t kPrologueUnit = 0x02ADA;
constexpr std::uint32_t kPrologueTagged = 0x02AFC;
constexpr std::uint32_t kPrologueGraphic = 0x02B1E;
constexpr std::uint32_t kPrologueLocalName = 0x02E6D;
constexpr std::uint32_t kPrologueLibraryName = 0x02E92;
constexpr std::uint32_t kPrologueInteger = 0x02614; // T2 only
constexpr std::uint32_t kPrologueMatrix = 0x02686;  // T2 only: a symbolic matrix
constexpr std::uint32_t kEndMarker = 0x0312B;       // closes every composite

constexpr std::size_t kHeaderSize = 8;

// Appends fields to a nibble sequence.
class NibbleWriter {
public:
    void Put(unsigned nibble) { nibbles_.push_back(static_cast<std::uint8_t>(nibble & 0xF)); }
    // A field of `count` nibbles, least significant nibble first.
    void Field(std::uint32_t value, int count);
    // Every byte as two nibbles, low nibble first.
    void Chars(std::string_view chars);
    void Append(const Nibbles& more) { nibbles_.insert(nibbles_.end(), more.begin(), more.end()); }
    const Nibbles& Get() const { return nibbles_; }
    std::size_t Size() const { return nibbles_.size(); }

private:
    Nibbles nibbles_;
};

// "QVQVT1-R": the header the calculator puts in front of every object it sends.
std::string FileHeader(Family family, char revision);

// Header plus the nibbles packed two to a byte; an odd count leaves the last high nibble 0.
std::string PackObjectFile(std::string_view header, const Nibbles& object);

// The first `count` nibbles of the object behind the header of `file`.
Nibbles ObjectNibbles(std::string_view file, std::size_t count);

// The encoders below build one object each, prologue first. A "length" field is 5 nibbles and
// counts itself and everything after it up to the object's end.

// Prologue, exponent (3 decimal digits, ten's complement when negative), mantissa (12 decimal
// digits d.ddddddddddd), sign (0, or 9 for negative); the value is rounded to 12 digits.
Nibbles EncodeReal(double value);
// Prologue, then the bodies of two reals (without their prologues): real part first.
Nibbles EncodeComplex(double re, double im);
// Prologue, length, the characters.
Nibbles EncodeString(std::string_view chars);
// Prologue, the character (2 nibbles).
Nibbles EncodeCharacter(char c);
// Prologue, length, the value in 16 nibbles.
Nibbles EncodeBinaryInteger(std::uint64_t value);
// Prologue, character count (2), the characters (a name has at most 255).
Nibbles EncodeGlobalName(std::string_view name);
Nibbles EncodeLocalName(std::string_view name);
// Prologue, library number (3), command number (3).
Nibbles EncodeLibraryName(unsigned library, unsigned command);
// Prologue, tag's character count (2), the tag (at most 255 characters), then the whole tagged
// object.
Nibbles EncodeTagged(std::string_view tag, const Nibbles& object);

// An array of reals: prologue, length, the real prologue, the dimension count, each dimension
// (rows first), then the elements' bodies, last dimension fastest. `values` holds the
// product of `dims` elements, row after row; throws std::invalid_argument otherwise.
Nibbles EncodeRealArray(const std::vector<std::size_t>& dims, const std::vector<double>& values);

// A graphic of width x height pixels: prologue, length, height (5), width (5), then the rows,
// top first, each 2 x ceil(width / 8) nibbles; bit k of a row's nibble j is the pixel 4 j + k
// from the left, a set bit dark. `dark(x, y)` tells each pixel (x from the left, y from the
// top).
Nibbles EncodeGraphic(std::size_t width, std::size_t height,
                      const std::function<bool(std::size_t x, std::size_t y)>& dark);
// The same from rows drawn as text: '#' is a dark pixel, anything else a light one. The width
// is that of the longest row (shorter rows are light to the right).
Nibbles EncodeGraphic(const std::vector<std::string>& rows);

// A T2 integer: prologue, length, the decimal digits least significant first, the sign (0, or
// 9 for negative). `decimal` is the digits with an optional leading '-'; throws
// std::invalid_argument for anything else.
Nibbles EncodeInteger(std::string_view decimal);

// A composite (list, program, algebraic, unit, T2 matrix): the prologue, the items, the end
// marker.
Nibbles EncodeComposite(std::uint32_t prologue, const std::vector<Nibbles>& items);
// A T2 symbolic matrix: a matrix composite of rows, each itself a matrix composite.
Nibbles EncodeMatrix(const std::vector<std::vector<Nibbles>>& rows);
// A built-in command inside a composite: just its 5-nibble address (no prologue).
Nibbles EncodePointer(std::uint32_t address);

// The family the object walk assumes for a file: the sixth byte '2' means T2.
Family FileFamily(std::string_view file);

// The prologue of the object behind the header, or nullopt when the file is too short.
std::optional<std::uint32_t> ObjectPrologue(std::string_view file);

// Walks the one object behind the header and returns its length in nibbles, or nullopt
// when the data ends before the object does (or nesting is absurdly deep).
std::optional<std::size_t> ObjectNibbleCount(std::string_view file);

// The file cut to header + its object (rounded up to whole bytes); unchanged when the walk
// fails.
std::string TrimObjectFile(std::string_view file);

// Decodes a string object file back to its characters (for tests and the evaluator);
// nullopt when the file does not hold a string.
std::optional<std::string> DecodeString(std::string_view file);

} // namespace qvsim
