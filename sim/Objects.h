// Calculator objects as the simulated calculator keeps them: an object file is an 8-byte
// header ("QVQVT1" or "QVQVT2", a hyphen, one revision byte) followed by one object written
// as nibbles, low nibble of each byte first. This file builds such objects and walks them to
// find where an object ends.
#pragma once

#include <cstddef>
#include <cstdint>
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
constexpr std::uint32_t kEndMarker = 0x0312B; // closes lists and programs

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

Nibbles EncodeReal(double value);
Nibbles EncodeString(std::string_view chars);
Nibbles EncodeGlobalName(std::string_view name);
// A list or program: the prologue, the items, the end marker.
Nibbles EncodeComposite(std::uint32_t prologue, const std::vector<Nibbles>& items);
// A built-in command inside a program: just its 5-nibble address.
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
