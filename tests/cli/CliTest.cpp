/*
 * Turns a list of simulators into what a run of the tool needs. PortList builds the
 * colon-separated list of ports that may exist and, if asked, puts matching --port options in
 * front of the arguments; Run and Start pass both on with the fixture's settings folder and extra
 * environment.
 */
#include "CliTest.h"

#include "support/Utils.h"

namespace kestrix::test {

namespace fs = std::filesystem;

namespace {

// The simulators' ports as a port list, and as --port options in front of args.
std::string PortList(std::vector<std::string>& args, const std::vector<const Qvsim*>& sims,
                     bool namePorts) {
    std::string list;
    std::vector<std::string> named;
    for (const Qvsim* sim : sims) {
        list += (list.empty() ? "" : ":") + sim->Port();
        named.insert(named.end(), {"--port", sim->Port()});
    }
    // In front, so that the options precede the command: ls with ports p and q becomes --port p
    // --port q ls.
    if (namePorts)
        args.insert(args.begin(), named.begin(), named.end());
    return list;
}

} // namespace

CliResult CliTest::Run(std::vector<std::string> args, const std::vector<const Qvsim*>& sims,
                       bool namePorts) {
    const std::string ports = PortList(args, sims, namePorts);
    return RunCli(args, ports, config.Path(), env);
}

CliResult CliTest::Run(std::vector<std::string> args, const Qvsim& sim) {
    return Run(std::move(args), {&sim});
}

RunningCli CliTest::Start(std::vector<std::string> args, const std::vector<const Qvsim*>& sims) {
    const std::string ports = PortList(args, sims, true);
    return StartCli(args, ports, config.Path(), env);
}

RunningCli CliTest::Start(std::vector<std::string> args, const Qvsim& sim) {
    return Start(std::move(args), {&sim});
}

} // namespace kestrix::test
