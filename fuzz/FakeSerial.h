// An in-memory serial line for the fuzz targets: what the peer "sends" is a byte string that
// reads deliver in order, and what the code under test writes is collected. A read that finds
// the input exhausted times out at once (it returns what there was, zero-filled), so a run
// never waits; a drain discards nothing, as if the line had already fallen quiet.
#pragma once

#include "link/serial/Serial.h"

#include <string>

namespace kestrix::fuzz {

// A port whose line carries `input`; its owner frees it.
OwnedPort OpenFakePort(std::string input);
// Everything written to the port so far.
const std::string& FakePortOutput(PortHandle port);

} // namespace kestrix::fuzz
