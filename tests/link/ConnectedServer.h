// A connection object connected (and identified) to a simulator, with the current directory
// HOME: the starting point of the tests of copies through the server.
#pragma once

#include "FakeHost.h"
#include "Qvsim.h"
#include "link/server/XModemServer.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrix::test {

template <class Host = FakeHost> struct ConnectedServer {
    // args go to qvsim, control gives it a control channel; check is what the PC asks for.
    explicit ConnectedServer(std::vector<std::string> args = {}, bool control = false,
                             CheckMode check = kCheckByteSum)
        : sim(std::move(args), control) {
        server.SetSpeed("9600");
        server.SetReceiveCheck(check);
        server.Connect(sim.Port());
        server.ChangeDir("\\");
    }
    Qvsim sim;
    Host host;
    TXModemServer server{host};
};

} // namespace kestrix::test
