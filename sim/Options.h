// qvsim's command line.
#pragma once

#include "sim/Objects.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvsim {

struct Options {
    std::string link;           // --link PATH: symlink to the pty's slave
    int count = 1;              // --count N: N calculators on PATH-1 ... PATH-N
    bool control = false;       // --control: manual-mode commands on stdin
    Family family = Family::T1; // --family T1|T2
    std::string rom;            // --rom TEXT (default R for T1, 1.24 for T2)
    std::string tree;           // --tree DIR (else the demo set)
    std::string dumpTree;       // --dump-tree DIR
    std::uint64_t freeBytes = 126934;
    char startByte = 0x15; // --start-byte nak|C|D
    int screenDelayMs = 300;
    std::string screenPattern = "checker";
    std::string writePattern;
    std::string log;
    // Faults
    int nakFirst = 0;
    int badSum = 0;
    bool silent = false;
    int screenCut = -1; // --screen-cut N: a screen stops after its first N bytes (-1: whole)
    long baud = 0;
    double flipProb = 0;
    double dropProb = 0;
    int cancelAfter = -1;
    int vanishAfter = -1;
    std::string vanishOnEval; // --vanish-on-eval TEXT
    int stallAfter = -1;
    int repeatBlock = -1;
    int refuseBlock = -1;
    int twinError = -1;
    int silentTwin = -1;
    bool sumOnly = false;
    double noise = 0;
    bool loseNameAck = false;
    int loseLetters = 0;
    bool loseEotAck = false;
    bool storeDamaged = false;
    std::uint64_t seed = 1;
    bool help = false;    // --help, -h
    bool version = false; // --version
};

// Throws std::invalid_argument with a message naming the bad option.
Options ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

} // namespace qvsim
