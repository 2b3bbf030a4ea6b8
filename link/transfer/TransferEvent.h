// What a transfer thread reports to the status view.
#pragma once

#include <functional>
#include <string>

namespace kestrix {

enum class EventKind {
    Error = 0,        // a failure or a rejected block; the text says which
    Status = 1,       // a step of the transfer
    Progress = 2,     // Position of Max bytes done
    Finished = 3,     // the last report of every run; closes the status view with result 1
    CancelEnable = 4, // Text "1" enables the status view's Cancel button, any other disables it
};

struct TransferEvent {
    std::string Text;
    EventKind Kind = EventKind::Status;
    long long Position = 0;
    long long Max = 0;
    int Spare = 0;

    friend bool operator==(const TransferEvent&, const TransferEvent&) = default;
};

using TransferEventCallback = std::function<void(const TransferEvent&)>;

} // namespace kestrix
