// kestrix-cli on several calculators at once: --port given more than once, --ports GLOB or --all.
// Every port runs the command on its own thread with its own connection (PortRunner); the
// terminal shows one live line per port, a pipe one line per finished step, and the end a
// summary. Exit status 0 only when every port succeeded.
#pragma once

#include "Jobs.h"

#include "link/server/XModemServer.h"
#include "link/transfer/Checks.h"

#include <string>
#include <vector>

namespace kestrix::cli {

struct MultiPortRequest {
    std::vector<std::string> ports; // --port, in the order given
    std::vector<std::string> globs; // --ports
    bool all = false;               // --all
    std::string speed;
    bool yes = false; // --yes: send files of the other family too
    bool quiet = false;
    bool verbose = false;
    CheckMode check = kDefaultReceiveCheck; // --check
    bool verify = true;                     // not --no-verify
};

// True when the request names more than one port, or names ports by pattern or --all.
bool IsMultiPort(const MultiPortRequest& request);

// Runs the command's job (made by makeJob from the command's checked args) on every selected
// port; returns the exit status (0, 1, or 2 for a usage error, explained on stderr).
int RunMultiPort(const MultiPortRequest& request, const Args& args, MakeJob makeJob);

// The ports that the request selects, from the machine's port list: the named ones in order,
// then every listed port that matches a pattern (shell-style, '*' stops at '/') or all of them,
// each once. Throws std::invalid_argument with the reason when nothing is selected.
std::vector<std::string> SelectPorts(const MultiPortRequest& request,
                                     const std::vector<std::string>& listed);

} // namespace kestrix::cli
