// The command line of kestrix-cli before the command's own words: the options that every
// command shares, the settings they fall back on, and the usage text.
#pragma once

#include "TerminalHost.h"

#include "link/server/XModemServer.h"
#include "link/transfer/Checks.h"

#include <string>
#include <vector>

namespace kestrix::cli {

struct Options {
    std::string port;
    std::vector<std::string> ports; // every --port, for several calculators at once
    std::vector<std::string> portGlobs;
    bool allPorts = false;
    std::string speed;
    Answer answer = Answer::Ask;
    CheckMode check = kDefaultReceiveCheck;
    bool verify = true; // not --no-verify: a noisy sum-mode copy is compared with a second one
    bool quiet = false;
    bool verbose = false;
    bool helpAsked = false; // --help or -h
    std::string command;
    std::vector<std::string> args;
};

// Reads the options and the command; what is not given comes from the window's stored
// settings, else the defaults. Throws UsageError.
Options ParseCommandLine(int argc, char** argv);

// The usage text, on stdout.
void PrintUsage();

} // namespace kestrix::cli
