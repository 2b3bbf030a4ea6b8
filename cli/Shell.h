// kestrix-cli shell: the tool's commands, one a line, on one connection to the calculator.
// Lines come from a file (-f SCRIPT), or standard input: from a terminal with a prompt, the
// history of earlier sessions and Tab completion (LineEditor). The first command that needs
// the calculator connects; the later ones use that connection, and one that lost the line
// or was cancelled leaves it to be made again by the next.
//
// A script stops at the first line that fails, with that line's exit status, unless
// --keep-going: then every line runs and the status is the first failure's. On a terminal
// every line runs; Ctrl-C ends the command that runs (or drops the line typed), and the
// shell goes on; exit, quit or Ctrl-D ends it.
#pragma once

#include <string>
#include <vector>

namespace kestrix::cli {

// The words of a line: blanks separate them, '...' and "..." quote (a backslash in "..."
// escapes " and \), a backslash outside quotes takes the next character as it is, and a word
// that begins with # begins a comment to the end of the line. Throws UsageError for an
// unterminated quote.
std::vector<std::string> SplitShellLine(const std::string& line);

} // namespace kestrix::cli
