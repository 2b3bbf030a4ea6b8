/*
 * Turns argv into one Options value and prints the usage text. ParseCommandLine walks the words
 * from left to right and looks up those before any "--" in the option table; a match runs that
 * entry's setter, the first other word becomes the command, and later ones are kept for the
 * command's own parser. Defaults go in only after the walk, so a stored setting never replaces one
 * that was typed. Wrong input leaves as a UsageError.
 */
#include "CommandLine.h"
#include "CommandArgs.h"
#include "CommandHelp.h"
#include "Settings.h"

#include "support/SettingsFile.h"

#include <cstdio>
#include <cstring>

namespace kestrix::cli {
namespace {

// The text is cut where the default speed goes, so this piece ends inside an open bracket and
// kUsageRest begins with the closing one. PrintUsage passes the pieces as %s arguments, so the %XX
// in the notes needs no doubling.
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
  --check crc|sum|kermit  the check asked for when receiving (default crc, the 16-bit CRC;
                     crc and kermit fall back to sum when the calculator does not answer them)
  --no-verify        do not fetch back a variable put in the 8-bit sum mode to compare it
                     with the file, nor a second copy after a get in the sum that needed
                     blocks again (by default both are checked)
  -q, --quiet        print nothing but results and errors
  -v, --verbose      print every status text of the exchange
  -h, --help         this text; with a COMMAND, that command's own help
  --version          the program's version

Commands:
)";
// The notes after the command list.
constexpr const char* kUsageNotes = R"(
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

// An option given before or after the command. One that takes a value takes it as the next
// word or after '=' (--speed=19200). One that names a command (--help) stands for it.
struct GlobalOption {
    const char* name;
    const char* shortName = nullptr;
    bool takesValue = false;
    // Null only for an entry that has a command: ParseCommandLine tests command first and
    // otherwise calls set without a null check, so a new entry needs one of the two.
    void (*set)(Options& o, const std::string& value) = nullptr;
    const char* command = nullptr;
};

// The order of the rows does not matter, since a name must match whole or up to '=': --port does
// not catch --ports. A repeated option runs its setter again: "--port a --port b" leaves ports as
// {a, b} and port as b, and of --yes and --no the last one wins.
const GlobalOption kGlobalOptions[] = {
    {"--check", nullptr, true, [](Options& o, const std::string& v) { o.check = ParseCheck(v); }},
    {"--port", nullptr, true,
     [](Options& o, const std::string& v) { o.ports.push_back(o.port = v); }},
    {"--ports", nullptr, true, [](Options& o, const std::string& v) { o.portGlobs.push_back(v); }},
    {"--all", nullptr, false, [](Options& o, const std::string&) { o.allPorts = true; }},
    {"--no-verify", nullptr, false, [](Options& o, const std::string&) { o.verify = false; }},
    {"--speed", nullptr, true, [](Options& o, const std::string& v) { o.speed = v; }},
    {"--yes", nullptr, false, [](Options& o, const std::string&) { o.answer = Answer::Yes; }},
    {"--no", nullptr, false, [](Options& o, const std::string&) { o.answer = Answer::No; }},
    {"--quiet", "-q", false, [](Options& o, const std::string&) { o.quiet = true; }},
    {"--verbose", "-v", false, [](Options& o, const std::string&) { o.verbose = true; }},
    {"--help", "-h", false, [](Options& o, const std::string&) { o.helpAsked = true; }},
    {"--version", nullptr, false, nullptr, "version"},
};

// The option the word a names (--speed, --speed=19200, -q), or null.
const GlobalOption* FindGlobalOption(const std::string& a) {
    for (const auto& option : kGlobalOptions) {
        const std::string name = option.name;
        if (a == name || (option.shortName && a == option.shortName) ||
            (option.takesValue && a.rfind(name + "=", 0) == 0))
            return &option;
    }
    return nullptr;
}

} // namespace

Options ParseCommandLine(int argc, char** argv) {
    Options o;
    bool commandSeen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i onto the value, so the loop goes on after it. The word is taken as it stands,
        // even with a leading dash: in "--port --all" the port is "--all".
        auto value = [&](const std::string& name) {
            if (i + 1 >= argc)
                throw UsageError(name + " needs a value");
            return std::string(argv[++i]);
        };
        // "--" ends the options: every later word is an operand. The command's own parser
        // sees the "--" in its place, after the command's options given before it.
        if (a == "--") {
            // With no command yet, the word after "--" is the command, dash or not: "-- get -x"
            // gives the command get and args {"--", "-x"}.
            if (!commandSeen && i + 1 < argc)
                o.command = argv[++i], commandSeen = true;
            if (commandSeen)
                o.args.push_back("--");
            for (++i; i < argc; ++i)
                o.args.push_back(argv[i]);
            break;
        }
        if (const GlobalOption* option = FindGlobalOption(a)) {
            // An entry with a command replaces one seen earlier, so "get --version" runs version.
            // For the '=' form the name and one more character are cut off: --speed=19200 loses 8
            // characters and leaves 19200. With --speed= the empty value counts as not given when
            // the defaults are filled in.
            if (option->command)
                o.command = option->command, commandSeen = true;
            else if (!option->takesValue)
                option->set(o, {});
            else if (a == option->name)
                option->set(o, value(option->name));
            else
                option->set(o, a.substr(std::strlen(option->name) + 1));
        } else if (!commandSeen && !a.empty() && a[0] == '-')
            throw UsageError("unknown option " + a);
        else if (!commandSeen)
            o.command = a, commandSeen = true;
        else
            o.args.push_back(a);
    }
    // --help stands for the help of the command given with it, before or after it.
    if (o.helpAsked) {
        // The command's own words are dropped: "get --help X" becomes help with the one word get.
        // Setting commandSeen keeps a bare --help from failing as a missing command.
        o.args = commandSeen ? std::vector<std::string>{o.command} : std::vector<std::string>{};
        o.command = "help";
        commandSeen = true;
    }
    if (!commandSeen)
        throw UsageError("no command given");
    const StoredSettings stored = ReadStoredSettings();
    // The stored port goes into port alone; ports and portGlobs hold just what was typed, so a
    // fallback does not look like a --port option.
    if (o.port.empty())
        o.port = stored.port.empty() ? "auto" : stored.port;
    if (o.speed.empty())
        o.speed = stored.speed.empty() ? kDefaultSpeed : stored.speed;
    return o;
}

void PrintUsage() {
    std::printf("%s%s%s%s%s", kUsage, kDefaultSpeed, kUsageRest, CommandList().c_str(),
                kUsageNotes);
}

} // namespace kestrix::cli
