#include "Commands.h"

#include "TerminalHost.h"
#include "link/Serial.h"
#include "link/XModemServer.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kestrix::cli {
namespace {

constexpr const char* kUsage = R"(Usage: kestrix-cli [OPTIONS] COMMAND [ARGS]

Options:
  --port PATH|auto   the serial port (default: the window's stored port, else auto)
  --speed BAUD       the line speed (default: the window's stored speed, else 9600)
  --yes | --no       answer the family warning without asking
  -q, --quiet        print nothing but results and errors
  -v, --verbose      print every status text of the exchange
  -h, --help         this text

Commands:
  ports              the serial ports, one per line
  info               connect; print the version text, family, ROM revision
  version            the program's version
)";

struct Options {
    std::string port;
    std::string speed;
    Answer answer = Answer::Ask;
    bool quiet = false;
    bool verbose = false;
    std::vector<std::string> args; // the command and its arguments
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) {
            if (i + 1 >= argc)
                throw UsageError(std::string(name) + " needs a value");
            return std::string(argv[++i]);
        };
        if (!o.args.empty()) {
            o.args.push_back(a);
        } else if (a == "--port") {
            o.port = value("--port");
        } else if (a.rfind("--port=", 0) == 0) {
            o.port = a.substr(7);
        } else if (a == "--speed") {
            o.speed = value("--speed");
        } else if (a.rfind("--speed=", 0) == 0) {
            o.speed = a.substr(8);
        } else if (a == "--yes") {
            o.answer = Answer::Yes;
        } else if (a == "--no") {
            o.answer = Answer::No;
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a == "-v" || a == "--verbose") {
            o.verbose = true;
        } else if (a == "-h" || a == "--help" || a == "help") {
            o.args = {"help"};
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else {
            o.args.push_back(a);
        }
    }
    if (o.args.empty())
        throw UsageError("no command given");
    if (o.port.empty())
        o.port = "auto";
    if (o.speed.empty())
        o.speed = "9600";
    return o;
}

// The ports as the window offers them: one per line, sorted case-insensitively.
std::vector<std::string> Ports() {
    SetPortListSeparator("\n");
    std::vector<std::string> names;
    std::istringstream list(ListComPorts());
    for (std::string name; std::getline(list, name);)
        if (!name.empty())
            names.push_back(name);
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return std::tolower((unsigned char)x) < std::tolower((unsigned char)y);
            });
    });
    return names;
}

// A connected session: the host and the connection, closed politely at the end.
struct Session {
    explicit Session(const Options& o)
        : host(o.quiet, o.verbose, o.answer)
        , server(host) {
        server.Speed = o.speed;
        server.Connect(o.port);
        if (!server.IsOpen())
            throw KestrixError(kNoDeviceDetectedText);
    }
    TerminalHost host;
    TXModemServer server;
};

int CmdPorts(const Options& o) {
    if (o.args.size() != 1)
        throw UsageError("ports takes no arguments");
    for (const auto& name : Ports())
        std::printf("%s\n", name.c_str());
    return 0;
}

int CmdInfo(const Options& o) {
    if (o.args.size() != 1)
        throw UsageError("info takes no arguments");
    Session s(o);
    std::printf("Port: %s\n", s.server.PortName.c_str());
    std::printf("Version: %s\n", s.server.DeviceVersion.c_str());
    std::printf("Family: %s\n", s.host.FamilyCode().empty() ? "?" : s.host.FamilyCode().c_str());
    std::printf("ROM revision: %s\n", s.host.RomRevision().c_str());
    return 0;
}

int CmdVersion(const Options&) {
    std::printf("kestrix-cli %s\n", VersionText().c_str());
    return 0;
}

} // namespace

int Main(int argc, char** argv) {
    Options options;
    try {
        options = Parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n\n%s", e.what(), kUsage);
        return 2;
    }
    const std::map<std::string, std::function<int(const Options&)>> commands = {
        {"ports", CmdPorts},
        {"info", CmdInfo},
        {"version", CmdVersion},
        {"help", [](const Options&) { return std::printf("%s", kUsage), 0; }},
    };
    const auto command = commands.find(options.args[0]);
    if (command == commands.end()) {
        std::fprintf(stderr, "kestrix-cli: unknown command '%s'\n\n%s", options.args[0].c_str(),
                     kUsage);
        return 2;
    }
    TerminalHost::InstallInterruptHandler();
    try {
        return command->second(options);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n\n%s", e.what(), kUsage);
        return 2;
    } catch (const KestrixError& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n", TerminalText(e.what()).c_str());
        if (!e.Detail().empty())
            std::fprintf(stderr, "%s\n", e.Detail().c_str());
        return 1;
    }
}

} // namespace kestrix::cli
