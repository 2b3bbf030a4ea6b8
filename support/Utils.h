// Small helpers on byte strings and files shared by every part of the program.
// Byte strings are std::string: 8-bit, and they may hold NUL.
#pragma once

#include <string>
#include <string_view>

namespace kestrix {

// Every occurrence of find, searched left to right without overlap, replaced by replace;
// replaced text is not searched again. An empty find returns source unchanged.
std::string ReplaceAll(std::string_view source, std::string_view find, std::string_view replace);

// The directory of the running executable, without a trailing separator.
std::string ExeDir();

// The program's private temporary folder with a trailing '/': $XDG_RUNTIME_DIR/kestrix or
// $TMPDIR/kestrix-<uid> (default /tmp), created with mode 0700. When another user owns that
// entry or it is not a real directory, a fresh private folder (mkdtemp) beside it serves
// instead, the same one for the rest of the process. Throws KestrixError when no folder can be
// made.
std::string TempDir();

// Creates or empties the file and writes all of data. Throws KestrixError naming the file and
// the system's reason on failure.
void StringToFile(std::string_view data, const std::string& fileName);

// Writes data to a temporary file beside fileName and renames it over fileName, so the target
// is either the old file or the complete new one, never a half-written one.
void StringToFileAtomic(std::string_view data, const std::string& fileName);

// The whole file as a byte string. Throws KestrixError naming the file on failure.
std::string FileToString(const std::string& fileName);

// True when name can be used as one path component: not empty, no '/', no NUL, not "." or
// "..", no leading '.' or '-'.
bool IsSafeFileName(std::string_view name);

// What follows the last '/' of path (the whole path when it has none).
std::string LastPathComponent(std::string_view path);

// ASCII letters compared without regard to case; every other byte as it is.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool LessIgnoringCase(std::string_view a, std::string_view b);

// Reads from fd until size bytes arrived or the file ended, retrying reads that a signal
// interrupted. Returns the count read, or -1 with errno set when a read failed.
long ReadFully(int fd, char* data, size_t size);

// The program's version as "Version %d.%d Build %d" ("-.-.-.-" when unknown).
std::string VersionText();

} // namespace kestrix
