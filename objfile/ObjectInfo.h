// What an object file holds, for people: the kind of its object and, for the simple kinds, its
// value. Complements FixObj.h, which finds where the object ends.
//
// Pure functions of their arguments, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrix {

// The prologue of the object behind the header (the 5-nibble field at nibble 16), or nullopt
// when the data is too short to hold one.
std::optional<std::uint32_t> ObjectPrologue(std::string_view data);

// The calculator's name for the kind of object a prologue starts ("real number", "string",
// "list", ...). Prologues that only the newer family knows are named for family "T2" alone;
// any other prologue is "unknown".
std::string ObjectTypeName(std::uint32_t prologue, std::string_view family);

// The characters of a string object (the calculator's bytes, unchanged), or nullopt when the
// data does not hold a whole string object.
std::optional<std::string> DecodeStringObject(std::string_view data);

// A real number object as decimal text, exactly as its twelve digits hold it: "3.14159265359",
// "-0.0005", "1.5E-120", "0". The text is also a valid JSON number. nullopt when the data does
// not hold a whole real object or a digit is not decimal.
std::optional<std::string> DecodeRealObject(std::string_view data);

} // namespace kestrix
