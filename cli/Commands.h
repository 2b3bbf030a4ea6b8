#pragma once

namespace kestrix::cli {

// Parses the command line, runs one command and returns the exit status: 0 success,
// 1 the operation failed (the reason is on stderr), 2 a usage error.
int Main(int argc, char** argv);

} // namespace kestrix::cli
