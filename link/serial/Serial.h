// The serial layer: one open serial device and the few operations the protocol needs.
//
// A port is opened raw 8N1, no flow control, DTR and RTS asserted, exclusively (TIOCEXCL and a
// non-blocking flock, so a second open fails even for root). All I/O is synchronous with a
// deadline:
//
//   * a read waits until the whole buffer is filled or until its one deadline runs out:
//     constant + multiplier x bytes requested (milliseconds), with no limit on the gap between
//     bytes (ReadPortUntilSilent adds one). A time-out is not an error: ReadPort returns the
//     count received and zero-fills the rest of the buffer. An empty buffer returns 0 at once.
//   * a write hands every byte to the driver, or stops at its deadline of 100 ms + 10 ms per
//     byte; like the calculator's side, the protocol above notices missing bytes, not this layer.
//
// Every real failure raises the connection error (RaiseConnectionError): a device that cannot be
// opened or configured, a failed read or write, a device that vanished (EOF, EIO, hang-up),
// a line error (framing, overrun, parity, break where the driver counts them). After a line
// error every later read and write of that handle fails until the port is opened again.
//
// Threads: a handle is used by one thread at a time (the main thread, or the one transfer
// thread that has borrowed it); the functions themselves keep no shared state beyond the
// port-list separator.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kestrix {

struct SerialPort; // opaque

// Closes a device (a failing close is ignored) and frees its handle: what an OwnedPort does when
// it goes, the one place where a port is closed.
struct PortCloser {
    void operator()(SerialPort* port) const noexcept;
};

// The owner of an open device: move-only; it closes the device when it is destroyed, reset or
// assigned another. A port belongs to exactly one owner, so it is closed exactly once.
using OwnedPort = std::unique_ptr<SerialPort, PortCloser>;

// A borrowed handle to an open device (OwnedPort::get()): what the calls below take. It is valid
// while its owner keeps the port; a transfer thread borrows it for one run.
using PortHandle = SerialPort*;
inline constexpr PortHandle kNoPort = nullptr; // no device open

// Port listing. ListComPorts returns every serial device of the machine, each followed by the
// separator (empty at start): the devices sysfs knows (/sys/class/tty/*/device, skipping 8250
// ports without a UART), each named by its stable /dev/serial/by-id link when it has one, then
// the paths of the colon-separated environment variable KESTRIX_EXTRA_PORTS (a path that is a
// folder stands for the character devices in it, or links to them, by name). Names are device
// paths, returned unsorted; an empty result means there are none. KESTRIX_NO_SYSTEM_PORTS=1
// leaves out the machine's own devices (the simulator's demo and the tests use it).
void SetPortListSeparator(const std::string& separator);
std::string ListComPorts();

// ListComPorts as a list, sorted as text without regard to case (so COM10 comes before COM2):
// the order in which the port search tries them and the port selector offers them.
std::vector<std::string> SortedComPorts();

// Opens the device at path `name` with the calculator's line settings at `speed` baud (standard
// and non-standard rates). Raises the connection error when the device cannot be opened,
// is held by another open or by a live UUCP lock file (PortInfo.h), or refuses the settings;
// LastOpenFailure then names the holder's process where it can be found. Sets no time-outs: call
// SetPortTimeouts or DrainPort before the first read.
[[nodiscard]] OwnedPort OpenComPort(const std::string& name, int speed);

// Why the last OpenComPort in this thread failed, in words a user can act on (for example the
// group to join when the device is not accessible). Empty when it did not fail.
std::string LastOpenFailure();

// Read deadline = constant + multiplier x bytes requested; write deadline 100 + 10 x bytes.
void SetPortTimeouts(PortHandle port, int constantMs, int multiplierMs);

// Driver buffer sizes: a request that Linux serial drivers have no call for; kept so that the
// callers read as the protocol does. Does nothing.
void SetupPortBuffers(PortHandle port, int inputBytes, int outputBytes);

// Reads up to buffer.size() bytes within the read deadline; see above.
int ReadPort(PortHandle port, std::string& buffer);

// ReadPort that also ends when the line falls silent: when no byte arrives within firstByteMs
// of the call, or when, after a byte, the next does not follow within silenceMs. The read
// deadline of SetPortTimeouts still bounds the whole read; the result and the zero fill are
// those of ReadPort. For a reply whose length the peer announces: a damaged length that claims
// more bytes than are coming costs silenceMs, not the deadline of every byte claimed.
int ReadPortUntilSilent(PortHandle port, std::string& buffer, int firstByteMs, int silenceMs);

// Writes all of data within the write deadline; the count actually written is not returned.
void WritePort(PortHandle port, const std::string& data);

// Discards everything waiting in the input queue (the output queue is left alone).
void PurgeInput(PortHandle port);

// Waits until a 200 ms window brings no byte other than 0, then sets the given time-outs.
// A line that does not fall quiet within kDrainLimitMs raises the connection error.
void DrainPort(PortHandle port, int constantMs, int multiplierMs);
inline constexpr int kDrainLimitMs = 5000;

// Whether a read or write on the handle found the device gone (end of file, ENODEV, EIO or a
// hang-up): an unplugged adapter, a closed far end. Waiting for the calculator is then useless.
bool PortGone(PortHandle port);

// The device path a handle was opened with (for messages and tests).
std::string PortPath(PortHandle port);

// The line speed in baud the handle was opened with (0 for kNoPort).
int PortSpeed(PortHandle port);

// Whether the open handle still reaches the device its path names now: false after the line
// reported an error, after a hang-up (a USB adapter pulled out, a simulator that ended), and
// when the path now names another device (plugged in again under the same name).
bool PortStillThere(PortHandle port);

} // namespace kestrix
