// How a command's job speaks: the one difference between one port and several. On one port the
// terminal hears everything as it happens (results on stdout, what failed on stderr, a kept
// file unless --quiet); on several, each port's row shows its steps and its results are printed
// after every port has ended. The job says what happened; its voice formats it.
#pragma once

#include "Jobs.h"

#include "link/jobs/PortRunner.h"
#include "link/jobs/PortVoice.h"
#include "link/ops/Operations.h"
#include "support/Errors.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrix::cli {

// What `info` finds out about a calculator, as the connection has it.
struct Identity {
    std::string version;
    std::string family; // "?" when unknown
    std::string rom;
    std::string freeMemory;
};

// A command's voice: the put's results and the words every job uses come from PortVoice (whose
// defaults are the row's); these are the other commands' results.
class JobVoice : public PortVoice {
public:
    explicit JobVoice(PortContext& c)
        : PortVoice(c) {}

    virtual void Identified(const Identity& id) = 0;
    // A directory of a listing, as soon as it is listed; the listing's end (whole: not cut
    // short by a throw).
    virtual void Listed(const std::vector<std::string>& dirs, const ListNode& dir) = 0;
    virtual void ListingEnded(const std::vector<std::string>& dirs, const ListNode& root,
                              bool whole) = 0;
    // A variable copied into target; the end of a get that went through all its names.
    virtual void Got(const std::string& operand, const std::string& target,
                     const TransferResult& result) = 0;
    virtual void GetEnded() = 0;
    // A file of a backup or restore copied (verb "copied" or "restored"); the walk's end.
    virtual void TreeCopied(const std::string& verb, const std::string& shown,
                            const TransferResult& result) = 0;
    virtual void TreeEnded(const std::string& folder, bool backup) = 0;
};

// The voice of the place, for the command's words (--json, -l, -R).
std::unique_ptr<JobVoice> MakeVoice(PortContext& c, const Args& args, const JobPlace& place);

} // namespace kestrix::cli
