// How a job's results are said on its port. The defaults are a port of several's: each result
// one step of the port's row, a reason on one line, and a failure that ends the port. A front
// end that prints as it goes (a terminal on one port) overrides them to say the same results
// its own way; the job that reports through it is written once for both.
#pragma once

#include "link/jobs/PortRunner.h"
#include "link/ops/Operations.h"
#include "support/Errors.h"

#include <string>
#include <vector>

namespace kestrix {

class PortVoice {
public:
    explicit PortVoice(PortContext& c)
        : c_(c) {}
    virtual ~PortVoice() = default;
    PortVoice(const PortVoice&) = delete;
    PortVoice& operator=(const PortVoice&) = delete;

    // A name or PC path, and a reason from the calculator or the line, as this voice shows
    // them: the row keeps a path as it is and a reason on one line.
    virtual std::string Path(const std::string& text) const { return text; }
    virtual std::string Reason(const std::string& text) const { return OneLine(text); }
    // What failed, and why when there is a reason.
    std::string Failure(const std::string& what, const std::string& why) const {
        return what + (why.empty() ? std::string() : ": " + Reason(why));
    }
    // The job cannot go on: the front end's own failure when it has one (RaiseFailure), else a
    // KestrixError, which ends the port.
    [[noreturn]] void Fail(const std::string& why) const {
        RaiseFailure(why);
        throw KestrixError(why);
    }
    // Something left as it was ("... exists: not replaced"): a step of the row.
    virtual void Kept(const std::string& text) { c_.Step(text); }
    // A file the calculator stored: the row's step "sent NAME", with a noisy line's comparison
    // after it.
    virtual void Stored(const PutFileResult& f);
    // What a stored file that the calculator's listing does not confirm says: "NAME: why".
    virtual std::string Unconfirmed(const std::vector<std::string>& dirs,
                                    const TXModemServer::Unconfirmed& u) const;

protected:
    // Throws the front end's own kind of failure, if it has one.
    virtual void RaiseFailure(const std::string& why) const { (void)why; }

    PortContext& c_;
};

} // namespace kestrix
