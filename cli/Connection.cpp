/*
 * Gives a command a connected calculator, its own or a shared one. While a SharedConnectionScope
 * has gShared set, leases borrow gConnection and make it again when it is no longer live.
 * Otherwise the lease owns its connection, which ends with it.
 */
#include "Connection.h"

namespace kestrix::cli {
namespace {

bool gShared = false;
std::unique_ptr<Connection> gConnection;

// Connected and still so: nothing has broken the line since.
bool Live(const Connection* c) {
    return c && c->server.IsOpen() && c->host.Connected();
}

std::unique_ptr<Connection> Connected(const Options& o) {
    auto c = std::make_unique<Connection>(o);
    c->server.Connect(o.port);
    if (!c->server.IsOpen())
        throw KestrixError(kNoDeviceDetectedText);
    return c;
}

} // namespace

Connection::Connection(const Options& o)
    : host(o.quiet, o.verbose, o.answer)
    , server(host) {
    server.SetSpeed(o.speed);
    server.SetReceiveCheck(o.check);
    server.SetVerify(o.verify);
}

ConnectionLease::ConnectionLease(const Options& o) {
    if (!gShared) {
        own_ = Connected(o);
        connection_ = own_.get();
        return;
    }
    if (!Live(gConnection.get())) {
        // Drops the dead connection first; the assignment alone would connect anew while the old
        // one still existed.
        gConnection.reset();
        gConnection = Connected(o);
    }
    connection_ = gConnection.get();
}

SharedConnectionScope::SharedConnectionScope() {
    gShared = true;
}

SharedConnectionScope::~SharedConnectionScope() {
    gConnection.reset();
    gShared = false;
}

void SharedConnectionScope::Release() {
    gConnection.reset();
}

} // namespace kestrix::cli
