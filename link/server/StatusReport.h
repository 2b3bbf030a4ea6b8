// What the connection reports of its progress between transfers: what it is doing, to what,
// and the same in the protocol's English, for the tool's verbose output and for a trace.
//
// A window renders the kind and the subject in its own (translated) words; a terminal prints
// the text. The subject is plain text for a person: a variable's name, a directory's path, a
// port, or a reason.
#pragma once

#include <string>

namespace kestrix {

enum class StatusKind {
    Clear,           // the step is over: the host shows again what it showed before it
    OpeningPort,     // subject: the port
    PortOpened,      // subject: the port
    NoDevice,        // the port search found no calculator
    LineRetry,       // a command packet went unanswered and is sent again
    OpeningDir,      // subject: the directory's path, "\" for the calculator's root
    Listing,         // subject: the directory's path (the current directory)
    Counting,        // subject: the directory's path (its entries are counted)
    Copying,         // subject: a variable fetched to the PC
    CopyingToCheck,  // subject: a variable fetched again to compare with the first copy
    Sending,         // subject: a variable sent to the calculator
    SendingAgain,    // subject: a variable sent once more after a failed check
    CheckingSent,    // subject: a variable fetched back to compare with the file sent
    SendingFile,     // subject: a PC file sent to the calculator's own receive command
    ReceivingFile,   // subject: a PC file received from the calculator's own send command
    CapturingScreen, // waiting for the calculator to send its screen
    IdentifyFailed,  // subject: why the calculator's version could not be read
};

struct StatusReport {
    StatusKind kind = StatusKind::Clear;
    std::string subject;
    std::string text; // empty for Clear

    bool operator==(const StatusReport&) const = default;
};

} // namespace kestrix
