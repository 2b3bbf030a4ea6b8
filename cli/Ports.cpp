/*
 * Prints the machine's serial ports once, as text or as a JSON array, and builds the JSON object
 * for one port. Each name in the sorted list is described afresh and printed at once. The object
 * builder is shared with the watching form of the command.
 */
#include "Reports.h"

#include "CommandArgs.h"

#include "link/serial/PortInfo.h"
#include "link/serial/Serial.h"

#include <cstdio>

namespace kestrix::cli {
namespace {

// Port details are 8-bit text as the system gives them.
std::string JsonText(const std::string& text) {
    return Quoted(text, Quoting::Json8Bit);
}

// Gives an unquoted null, so a reader can tell a missing detail from a text.
std::string OrNull(const std::string& text) {
    return text.empty() ? "null" : JsonText(text);
}

} // namespace

// Must begin with "{" and a member: PrintJson in PortsWatch.cpp drops the first character and puts
// its own opening and event before the rest.
std::string PortJson(const PortStatus& p) {
    std::string out = "{\"name\": " + JsonText(p.name) + ", \"device\": " + JsonText(p.device) +
                      ", \"by_id\": " + OrNull(p.byId) + ", \"usb\": ";
    if (p.usb)
        out += "{\"vendor_id\": " + OrNull(p.usb->vendorId) +
               ", \"product_id\": " + OrNull(p.usb->productId) +
               ", \"manufacturer\": " + OrNull(p.usb->manufacturer) +
               ", \"product\": " + OrNull(p.usb->product) +
               ", \"serial\": " + OrNull(p.usb->serial) + "}";
    else
        out += "null";
    const bool usable = p.access == PortAccess::Usable;
    out += std::string(", \"usable\": ") + (usable ? "true" : "false");
    out += ", \"problem\": " + (usable ? std::string("null") : JsonText(PortAccessWord(p.access)));
    out += ", \"holder\": ";
    // Without a process number above 0 the holder is null, even if a holder record exists.
    if (p.holder && p.holder->pid > 0)
        out += "{\"pid\": " + std::to_string(p.holder->pid) +
               ", \"name\": " + OrNull(p.holder->name) + "}";
    else
        out += "null";
    return out + "}";
}

int PrintPorts(bool json) {
    const auto names = SortedComPorts();
    if (json)
        std::printf("[");
    for (size_t i = 0; i < names.size(); ++i) {
        const PortStatus p = DescribePort(names[i]);
        if (json) {
            // The separator goes before each port but the first, so an empty list prints "[]".
            std::printf("%s%s", i ? ",\n " : "", PortJson(p).c_str());
        } else if (p.access == PortAccess::Usable) {
            std::printf("%s\n", p.name.c_str());
        } else {
            std::printf("%s  [%s]\n", p.name.c_str(), p.why.c_str());
        }
    }
    if (json)
        std::printf("]\n");
    return 0;
}

} // namespace kestrix::cli
