// The functions of link/serial/Serial.h over an in-memory line (see FakeSerial.h).
#include "FakeSerial.h"

#include <algorithm>
#include <cstring>

namespace kestrix {

// One in-memory line: reads consume input from position onwards, writes collect in output.
// position never passes the end of input, so the subtraction in ReadPort cannot wrap.
struct SerialPort {
    std::string input;
    std::size_t position = 0;
    std::string output;
};

namespace fuzz {

OwnedPort OpenFakePort(std::string input) {
    OwnedPort port(new SerialPort);
    port->input = std::move(input);
    return port;
}

const std::string& FakePortOutput(PortHandle port) {
    return port->output;
}

} // namespace fuzz

void SetPortListSeparator(const std::string&) {}
std::string ListComPorts() {
    return {};
}
std::vector<std::string> SortedComPorts() {
    return {};
}
OwnedPort OpenComPort(const std::string&, int) {
    return fuzz::OpenFakePort({});
}
std::string LastOpenFailure() {
    return {};
}
void SetPortTimeouts(PortHandle, int, int) {}
void SetupPortBuffers(PortHandle, int, int) {}

// The buffer's size is the limit and stays unchanged; unused bytes become zero. With 5 bytes of
// input and a buffer of 4, successive calls return 4, 1 and 0.
int ReadPort(PortHandle port, std::string& buffer) {
    const std::size_t count = std::min(buffer.size(), port->input.size() - port->position);
    std::memcpy(buffer.data(), port->input.data() + port->position, count);
    std::fill(buffer.begin() + static_cast<long>(count), buffer.end(), '\0');
    port->position += count;
    return static_cast<int>(count);
}

// The input never pauses: the read ends where the input does, as a silence would end it.
int ReadPortUntilSilent(PortHandle port, std::string& buffer, int, int) {
    return ReadPort(port, buffer);
}

void WritePort(PortHandle port, const std::string& data) {
    port->output += data;
}

// Discards nothing: input not yet read is still there for the next ReadPort.
void PurgeInput(PortHandle) {}
void DrainPort(PortHandle, int, int) {}

void PortCloser::operator()(SerialPort* port) const noexcept {
    delete port;
}

int PortSpeed(PortHandle port) {
    return port == kNoPort ? 0 : 9600;
}

std::string PortPath(PortHandle) {
    return "fake";
}

// The in-memory line never goes away; it ends only as its input runs out.
bool PortGone(PortHandle) {
    return false;
}
bool PortStillThere(PortHandle port) {
    return port != kNoPort;
}

} // namespace kestrix
