// How a command's job speaks: the one difference between one port and several. On one port the
// terminal hears everything as it happens (results on stdout, what failed on stderr, a kept
// file unless --quiet); on several, each port's row shows its steps and its results are printed
// after every port has ended. The job says what happened; its voice formats it.
#pragma once

#include "Jobs.h"

#include "link/jobs/PortRunner.h"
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

class JobVoice {
public:
    explicit JobVoice(PortContext& c)
        : c_(c) {}
    virtual ~JobVoice() = default;

    // A name or PC path, and a reason from the calculator or the line, as this front end shows
    // them.
    virtual std::string Path(const std::string& text) const = 0;
    virtual std::string Reason(const std::string& text) const = 0;
    // What failed, and why when there is a reason.
    std::string Failure(const std::string& what, const std::string& why) const {
        return what + (why.empty() ? std::string() : ": " + Reason(why));
    }
    // The job cannot go on: on one port the command fails (Failed), on several the port
    // (KestrixError).
    [[noreturn]] void Fail(const std::string& why) const {
        RaiseFailure(why);
        throw KestrixError(why);
    }
    // Something left as it was ("... exists: not replaced").
    virtual void Kept(const std::string& text) = 0;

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
    // A file the calculator stored; what a stored file that its listing does not confirm says.
    virtual void Stored(const PutFileResult& f) = 0;
    virtual std::string Unconfirmed(const std::vector<std::string>& dirs,
                                    const TXModemServer::Unconfirmed& u) const = 0;
    // A file of a backup or restore copied (verb "copied" or "restored"); the walk's end.
    virtual void TreeCopied(const std::string& verb, const std::string& shown,
                            const TransferResult& result) = 0;
    virtual void TreeEnded(const std::string& folder, bool backup) = 0;

protected:
    // Throws the front end's own kind of failure, if it has one.
    virtual void RaiseFailure(const std::string& why) const { (void)why; }

    PortContext& c_;
};

// The voice of the place, for the command's words (--json, -l, -R).
std::unique_ptr<JobVoice> MakeVoice(PortContext& c, const Args& args, const JobPlace& place);

} // namespace kestrix::cli
