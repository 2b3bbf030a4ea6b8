#include "CommandLine.h"
#include "CommandArgs.h"
#include "Settings.h"

#include "support/SettingsFile.h"

#include <cstdio>

namespace kestrix::cli {
namespace {

constexpr const char* kUsage = R"(Usage: kestrix-cli [OPTIONS] COMMAND [ARGS]

Options:
  --port PATH|auto   the serial port (default: the window's stored port, else auto);
                     given more than once, the command runs on every port at once
  --ports 'GLOB'     every port whose name matches GLOB (e.g. /dev/serial/by-id/*): the
                     listed ports, and the serial devices and pseudo-terminals it names
  --all              every port that `ports` lists
  --speed BAUD       the line speed (default: the window's stored speed, else )";
// The usage continues after the default speed.
constexpr const char* kUsageRest = R"()
  --yes | --no       answer the family warning and the manual-mode prompts without asking
  --check sum|crc|kermit  the check asked for when receiving (default sum; crc and kermit
                     fall back to sum when the calculator does not answer them)
  -q, --quiet        print nothing but results and errors
  -v, --verbose      print every status text of the exchange
  -h, --help         this text
  --version          the program's version

Commands:
  ports [--json]             the serial ports, one per line; [why] after one you cannot open
  info [--json]              connect; version text, family, ROM revision, free memory
  ls [-l] [-R] [--json] [DIR]  list a calculator directory (DIR like HOME/GAMES; default HOME)
  get [-n] NAME... [-o DEST] copy variables (NAME or DIR/NAME) to PC files NAME.qv
  put [-n] FILE... [--to DIR]  copy PC files into a calculator directory (-n: keep
                             variables that already exist)
  rm NAME...                 delete variables or directories
  mv [--force] OLD NEW       rename a variable or directory (--force: replace NEW)
  backup DEST                copy the whole calculator into a folder
  restore SRC                put a folder made by backup back onto the calculator
  send FILE                  manual mode: send FILE to the calculator's XRECV
  receive [-n] [--raw] FILE  manual mode: receive from the calculator's XSEND into FILE
                             (--raw: keep the bytes as received, padding and all)
  capture [-o FILE]          manual mode: receive a screen as PNG (PBM when FILE ends .pbm)
  fix FILE [-o OUT]          trim an object file to its true size
  show [--json] FILE...      an object file's family, type, true size and value
  version                    the program's version
  help                       this text

Names are shown and typed in the calculator's characters (for example ΣDAT, →LIST); %XX
stands for the byte XX, so a name holding '/' is shown and typed A%2FB. PC files are named
after them, NAME.qv.

"--" ends the options: every later word is an operand (put -- -dash.qv).

With several ports, info, ls, get, put, rm, backup and restore run on all calculators at
once; get and backup write into DEST/<port>/, restore takes SRC/<port>/ when it exists;
--json gives one object per port. Exit status 0 only when every port succeeded.

Exit status: 0 success, 1 the operation failed, 2 usage error.
)";

CheckMode ParseCheck(const std::string& name) {
    if (name == "sum")
        return kCheckByteSum;
    if (name == "crc")
        return kCheckTableCrc;
    if (name == "kermit")
        return kCheckNibbleCrc;
    throw UsageError("--check must be sum, crc or kermit");
}

} // namespace

Options ParseCommandLine(int argc, char** argv) {
    Options o;
    bool commandSeen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) {
            if (i + 1 >= argc)
                throw UsageError(std::string(name) + " needs a value");
            return std::string(argv[++i]);
        };
        // "--" ends the options: every later word is an operand. The command's own parser
        // sees the "--" in its place, after the command's options given before it.
        if (a == "--") {
            if (!commandSeen && i + 1 < argc)
                o.command = argv[++i], commandSeen = true;
            if (commandSeen)
                o.args.push_back("--");
            for (++i; i < argc; ++i)
                o.args.push_back(argv[i]);
            break;
        }
        if (a == "--check" || a.rfind("--check=", 0) == 0)
            o.check = ParseCheck(a == "--check" ? value("--check") : a.substr(8));
        else if (a == "--port")
            o.ports.push_back(o.port = value("--port"));
        else if (a.rfind("--port=", 0) == 0)
            o.ports.push_back(o.port = a.substr(7));
        else if (a == "--ports")
            o.portGlobs.push_back(value("--ports"));
        else if (a.rfind("--ports=", 0) == 0)
            o.portGlobs.push_back(a.substr(8));
        else if (a == "--all")
            o.allPorts = true;
        else if (a == "--speed")
            o.speed = value("--speed");
        else if (a.rfind("--speed=", 0) == 0)
            o.speed = a.substr(8);
        else if (a == "--yes")
            o.answer = Answer::Yes;
        else if (a == "--no")
            o.answer = Answer::No;
        else if (a == "-q" || a == "--quiet")
            o.quiet = true;
        else if (a == "-v" || a == "--verbose")
            o.verbose = true;
        else if (a == "-h" || a == "--help")
            o.command = "help", commandSeen = true;
        else if (a == "--version")
            o.command = "version", commandSeen = true;
        else if (!commandSeen && !a.empty() && a[0] == '-')
            throw UsageError("unknown option " + a);
        else if (!commandSeen)
            o.command = a, commandSeen = true;
        else
            o.args.push_back(a);
    }
    if (!commandSeen)
        throw UsageError("no command given");
    const StoredSettings stored = ReadStoredSettings();
    if (o.port.empty())
        o.port = stored.port.empty() ? "auto" : stored.port;
    if (o.speed.empty())
        o.speed = stored.speed.empty() ? kDefaultSpeed : stored.speed;
    return o;
}

void PrintUsage() {
    std::printf("%s%s%s", kUsage, kDefaultSpeed, kUsageRest);
}

} // namespace kestrix::cli
