#include "link/jobs/PortVoice.h"

#include "support/CalcCharset.h"
#include "support/Utils.h"

namespace kestrix {

void PortVoice::Stored(const PutFileResult& f) {
    // A noisy line's comparison says what it found after the step.
    const std::string& note = f.transfer.note;
    c_.Step("sent " + LastPathComponent(f.file) + (note.empty() ? "" : " (" + note + ")"));
}

std::string PortVoice::Unconfirmed(const std::vector<std::string>&,
                                   const TXModemServer::Unconfirmed& u) const {
    return CalcToText(u.name) + ": " + u.why;
}

} // namespace kestrix
