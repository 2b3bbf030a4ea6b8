// The connection a command works on: the terminal host and the calculator's server session.
// A single command connects for its own length. Inside `kestrix-cli shell` the commands share
// one connection instead: the first command that needs the calculator connects, the later ones
// use it, and a command that lost the line (or was cancelled) leaves it to be made again.
#pragma once

#include "CommandLine.h"
#include "TerminalHost.h"

#include "link/server/XModemServer.h"

#include <memory>

namespace kestrix::cli {

struct Connection {
    // Configured from the options (speed, check, verification); not yet connected.
    explicit Connection(const Options& o);
    TerminalHost host;
    TXModemServer server;
};

// A command's hold on a connected calculator: its own connection, or the shared one while a
// SharedConnectionScope lives. Throws KestrixError when no calculator answers.
class ConnectionLease {
public:
    explicit ConnectionLease(const Options& o);
    ConnectionLease(const ConnectionLease&) = delete;
    ConnectionLease& operator=(const ConnectionLease&) = delete;

    Connection& Get() { return *connection_; }

private:
    std::unique_ptr<Connection> own_;
    Connection* connection_ = nullptr;
};

// While it lives (the shell's length), leases share one connection, closed at its end.
class SharedConnectionScope {
public:
    SharedConnectionScope();
    ~SharedConnectionScope();
    SharedConnectionScope(const SharedConnectionScope&) = delete;
    SharedConnectionScope& operator=(const SharedConnectionScope&) = delete;

    // Closes the shared connection; the next command connects again. For a command that was
    // cancelled, and for a manual-mode command, which opens the port itself. Does nothing
    // outside a scope.
    static void Release();
};

} // namespace kestrix::cli
