// How a copy ended: one of these, never two. A block job's run ends with one (TransferOutcome),
// and the connection's copy that ran it with the same one (TransferResult), or with Declined
// when it never ran.
#pragma once

namespace kestrix {

// A user's Cancel is Cancelled even though the transfer thread ends it with the connection
// error and the host counts the connection as lost; LineLost is a line that failed on its own.
enum class TransferEnd {
    Done,         // the other side acknowledged the end (and any comparison confirmed the copy)
    Cancelled,    // the user cancelled the status view before the copy could end well
    Declined,     // a put: the user declined the family warning, and nothing was sent
    LineLost,     // the connection error: a broken line, a calculator that stopped answering
                  // or broke the transfer off (CAN)
    PcFileFailed, // the PC file failed (open, write, rename); the errno says how
    Failed,       // the copy failed its checks with the line still standing: cut short, more
                  // than the object, copies compared on a noisy line that differ
};

// A few words for the end, for a log line or a summary: "done", "cancelled",
// "not sent (family)", "the connection to the calculator was lost", "the PC file failed",
// "failed".
const char* TransferEndText(TransferEnd end);

} // namespace kestrix
