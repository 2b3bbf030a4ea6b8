/*
 * Turns a copy's end into fixed words, string literals that the caller must not free.
 */
#include "link/transfer/TransferEnd.h"

namespace kestrix {

const char* TransferEndText(TransferEnd end) {
    switch (end) {
    case TransferEnd::Done:
        return "done";
    case TransferEnd::Cancelled:
        return "cancelled";
    case TransferEnd::Declined:
        return "not sent (family)";
    case TransferEnd::LineLost:
        return "the connection to the calculator was lost";
    case TransferEnd::PcFileFailed:
        return "the PC file failed";
    case TransferEnd::Failed:
        break;
    }
    // Failed and any value outside the enumerators land here, so null is never returned.
    return "failed";
}

} // namespace kestrix
