// Calculator object files: the 8-byte header and the true size of the object behind it.
//
// A ".qv" object file is an 8-byte header followed by one calculator object stored as 4-bit
// nibbles, low nibble of each byte first:
//
//   offset 0, 6 bytes  magic: "QVQVT1" (older family, T1) or "QVQVT2" (newer family, T2)
//   offset 6, 2 bytes  further header bytes, not interpreted here
//   offset 8, rest     the object; nibble k of the file lies in byte k / 2, even k in the low
//                      four bits, odd k in the high four bits, so the object starts at nibble 16
//
// An object starts with a 5-nibble prologue that selects how far it reaches (fixed sizes,
// length fields, names, composites closed by an end marker, tagged objects, directories). When
// the calculator sends an object with its own XSEND command the block transfer pads it to whole
// blocks and nothing on the line says where it ends; FixObjectSize walks the structure to find
// that end and cuts the padding.
//
// Everything here is a pure function of its arguments (the walk reads a clock for its time
// limit, nothing else): no I/O, no global state, safe to call from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrix {

// The header magic of each family; the family code is the last two characters, after the
// prefix that every object file starts with.
inline constexpr std::string_view kObjectMagicPrefix = "QVQV";
inline constexpr std::string_view kObjectMagicT1 = "QVQVT1";
inline constexpr std::string_view kObjectMagicT2 = "QVQVT2";
inline constexpr std::size_t kObjectHeaderSize = 8;

// The prologue that closes a composite (as an object on its own it is 5 nibbles long).
inline constexpr std::uint32_t kCompositeEndMarker = 0x0312B;

// The walk gives up when it has spent more than this.
inline constexpr std::chrono::seconds kObjectWalkTimeLimit{3};

// The family code named by an object file's magic: "T1" when data starts with "QVQVT1", "T2"
// when it starts with "QVQVT2", and "" for anything else (including data shorter than the
// magic). Only the first six bytes are looked at.
std::string FamilyOfObject(std::string_view data);

enum class WalkStatus {
    Complete,  // the object's end was found inside the data
    Truncated, // a field the walk needs, or the end of an object, lies beyond the data
    TimeOut,   // more than kObjectWalkTimeLimit passed before the walk was done
};

// "Complete", "Truncated" or "TimeOut".
const char* WalkStatusText(WalkStatus status);

struct WalkResult {
    WalkStatus status = WalkStatus::Truncated;
    // Nibble position just after the top-level object (counted from the start of the file,
    // header included); meaningful only when status is Complete. Never more than 2 x data size.
    std::size_t end = 0;
    // Objects whose prologue the walk read (composite end markers not counted).
    std::size_t objects = 0;
    // For Truncated: the number of nibbles the data would have to hold for the walk to read the
    // field, or reach the object end, that it stopped at (more than 2 x data size). The object
    // needs at least that much; a length field that points far past the data shows here.
    std::size_t needed = 0;
};

// The clock the walk measures its time limit with. An empty function means
// std::chrono::steady_clock::now; tests pass a fake one.
using WalkClock = std::function<std::chrono::steady_clock::time_point()>;

// Walks the one top-level object of an object file (header, object, any padding behind it)
// and reports where it ends. The family is decided by byte 5 alone: '2' selects the newer
// family's larger prologue table, anything else the older family's. The rest of the header is
// not examined.
//
// Guarantees, for any input: no byte at or beyond data.size() is read; the walk never recurses
// (nesting of any depth costs no stack); it ends within the time limit, checked at the start of
// every object, plus the time to read one object's fields.
WalkResult WalkObjectFile(std::string_view data, const WalkClock& now = {});

// Whether data claims to be an object file: it starts with the magic prefix "QVQV", or all of
// it is shorter than the header and the beginning of "QVQVT1" or "QVQVT2" (an object file cut
// short), empty data included. Data of any other kind is not an object file at all.
bool ClaimsObjectFile(std::string_view data);

// Why the object file in data cannot go to a calculator, or "" when it can: data that does not
// claim to be an object file (ClaimsObjectFile), or whose one object ends within data. Bytes
// behind a whole object (the padding of a received copy) are fine. The texts:
//   "the file is empty"
//   "the object file is damaged: it is too short for the 8-byte header (7 bytes)"
//   "the object file is damaged: its object runs past the end of the file (it needs at least
//    N bytes; the file holds M)"
//   "the object's end could not be found: the walk timed out after 3 seconds"
std::string ObjectFileDamage(std::string_view data, const WalkClock& now = {});

// Cuts an object file received with padding behind it down to its object's true size.
// On entry data holds the whole file. When the walk completes, data is cut to
// (end + 1) / 2 bytes, header included (an object that ends inside a byte keeps that byte,
// high nibble and all) and the result is true. On any failure (data shorter than the header
// plus one prologue, an object running past the data, a composite without its end marker, the
// time limit) the result is false and data is unchanged. data never grows.
bool FixObjectSize(std::string& data);

// The same with the walk's clock given (see WalkClock).
bool FixObjectSize(std::string& data, const WalkClock& now);

} // namespace kestrix
