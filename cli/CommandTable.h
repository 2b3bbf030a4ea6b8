// The commands of kestrix-cli, one row each: its name, its flags and options, how many operands
// it takes, where it may run, and its job. The entry point (Commands.cpp) checks a command line
// against the row and runs the job on one port, or on several through the multi-port runner.
// A new option of a command is one entry in its row; its job reads it from Args.
#pragma once

#include "CommandArgs.h"
#include "Jobs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrix::cli {

// Where a command may run.
enum class Reach {
    Local,     // needs no calculator: runs once, whatever ports are given
    OnePort,   // one calculator at a time (a manual transfer, a rename)
    ManyPorts, // one calculator, or several at once
};

// A flag, or an option that takes a value. The job sees it under name also when it was given
// as alias ("--no-clobber" for "-n"). manyPortsOnly: accepted only when running on several ports.
struct CommandOption {
    const char* name;
    const char* alias = nullptr;
    bool takesValue = false;
    bool manyPortsOnly = false;
};

// How many operands the command takes; outside min..max, the usage error wrong.
struct OperandCount {
    std::size_t min = 0;
    std::size_t max = SIZE_MAX;
    const char* wrong = nullptr;
};

struct Command {
    const char* name;
    std::vector<CommandOption> options;
    OperandCount operands;
    Reach reach = Reach::OnePort;
    OnePortJob onePort = nullptr; // a command that runs without the runner
    MakeJob job = nullptr;        // or its job on the calculator, for one port and for several
    bool takesAnything = false;   // its words are not read (help, version)
};

// The row of the command, or null for an unknown one.
const Command* FindCommand(const std::string& name);

// The command's own words checked against its row (flags, options, operand count), with every
// alias given as its name. Throws UsageError.
Args ParseCommandArgs(const Command& command, const std::vector<std::string>& args, bool manyPorts);

} // namespace kestrix::cli
