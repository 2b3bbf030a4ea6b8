#pragma once

#include <string>
#include <vector>

namespace kestrix::cli {

struct Command;
struct Options;

// Parses the command line, runs one command and returns the exit status: 0 success,
// 1 the operation failed (the reason is on stderr), 2 a usage error.
int Main(int argc, char** argv);

// Runs the command on one calculator (or on none) with its own words, and tells what went
// wrong on stderr as Main does; returns the exit status. The shell runs each line through it.
int RunOnePort(const Command& command, const Options& options,
               const std::vector<std::string>& words);

} // namespace kestrix::cli
