// Calculator names and the text a person sees.
//
// On the calculator and on the line a name is a string of 8-bit bytes in the calculator's own
// character set. Wherever a person reads or types a name, and wherever a name becomes a PC file
// name, it is Unicode text (UTF-8). The mappings here are exact both ways for every byte value:
//
//   0x20-0x7E  ASCII          0x1F  U+2026 ...      0x7F  U+2592
//   0x80-0x9F  the calculator's mathematical and Greek characters (see the table in the .cpp)
//   0xA0-0xFF  U+00A0-U+00FF (Latin-1)
//   0x00-0x1E  no printable form: written as %XX (two upper-case hex digits)
//
// In typed text, %XX stands for the byte XX (so every byte can be typed). In displayed text a
// '%' is written %25 only where it would otherwise read as such an escape. In file names every
// '%' is written %25, as are '/', a leading '.' or '-', and the bytes 0x00-0x1E, so that each
// name has exactly one file name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrix {

// The text (UTF-8) a person sees for the calculator name. Never holds a control character.
std::string CalcToText(std::string_view name);

// As CalcToText, but a line feed (0x0A) stays a line feed: the text of a string object, whose
// lines a person reads as lines.
std::string CalcToMultilineText(std::string_view text);

// The calculator name the typed or displayed text stands for. Throws KestrixError naming the
// first character that the calculator's character set lacks (or text that is not UTF-8).
std::string TextToCalc(std::string_view text);

// The calculator bytes of text of several lines (a program's, a string's) as a person reads and
// edits it: TextToCalc of each line, each line end a line feed (a CRLF becomes LF). Throws
// KestrixError("line L, column C: ...") naming the first character that the calculator's
// character set lacks, or the first byte that is not UTF-8; columns count characters from 1.
std::string MultilineTextToCalc(std::string_view text);

// The PC file name (UTF-8, without extension) of the calculator name. Never empty, never holds
// '/', NUL or a control byte, never starts with '.' or '-'.
std::string CalcToFileName(std::string_view name);

// The calculator name of a PC file name made by CalcToFileName (without its extension). Bytes
// that are not UTF-8 (a file written by an older program) are taken as they are. Throws
// KestrixError naming a character that the calculator's character set lacks.
std::string FileNameToCalc(std::string_view fileName);

// The calculator name a PC file of this name (no folder) is stored under: "NAME.qv" in any case
// of the extension drops it; then FileNameToCalc.
std::string CalculatorNameOfFile(std::string_view fileName);

// The file name a calculator variable is copied to: CalcToFileName(name) + ".qv".
std::string ObjectFileName(std::string_view name);

// Throws KestrixError naming the entry when fileName is longer than a file name may be in
// folder (the file system's limit, 255 bytes on most).
void CheckFileNameLength(const std::string& folder, const std::string& fileName,
                         std::string_view calculatorName);

// Why the calculator would not read name as one name that it can store under ("" when it
// would): empty, longer than 127 bytes, starting with a digit, or holding a blank, a control
// byte, an apostrophe, a quote, or one of # [ ] { } ( ) << >> , ; and the block 0x7F.
std::string NameProblem(std::string_view name);

// Throws KestrixError("Error (Cannot rename 'OLD' to 'NEW': <why>)") when NameProblem(newName)
// is not empty. Shared by every front end, called before anything is sent.
void CheckNewName(std::string_view oldName, std::string_view newName);

// The calculator's command line quotes names with apostrophes; a name holding one would end the
// quote early and turn the rest of the name into commands. Throws KestrixError("Error (Cannot
// <action> 'NAME': a name containing an apostrophe cannot be sent to the calculator)") for one.
void CheckQuotable(std::string_view name, std::string_view action);

// Throws KestrixError("Error (Cannot create directory 'NAME': <why>)") when NameProblem(name)
// is not empty.
void CheckNewDirectoryName(std::string_view name);

// "the calculator cannot store a variable named 'NAME' (<why>)" when NameProblem(name) is not
// empty (it would store nothing, or something other than NAME), else "".
std::string UnstorableNameText(std::string_view name);
// Throws KestrixError("Error (FILE not sent: " + UnstorableNameText(name) + ")") when the
// calculator cannot store under name.
void CheckStorableName(std::string_view name, std::string_view pcFile);

// Bytes of unknown meaning (a file's header) as readable ASCII: printable ASCII is kept, every
// other byte and the backslash are written \xNN.
std::string EscapeBytes(std::string_view bytes);

} // namespace kestrix
