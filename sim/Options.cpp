/*
 * Turns the simulator's command line into an Options struct and holds the help text. ParseOptions
 * goes through the arguments once, left to right, finds each name in a chain of comparisons and
 * passes the value to small parsers that throw std::invalid_argument with the option's name in the
 * message. An option that is not given keeps the default set in the struct, and a value given
 * twice keeps the last one. What depends on two options, such as the default ROM revision, is
 * settled after the loop, so their order does not matter.
 */
#include "sim/Options.h"

#include <charconv>
#include <stdexcept>

namespace qvsim {

namespace {

// T sets the range as well as the type: 3000000000 is refused for an int but fits std::uint64_t,
// and an unsigned T refuses a leading minus sign instead of wrapping around. Empty text and a
// leading space or plus sign fail too.
template <typename T> T Number(const std::string& option, const std::string& text) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // pointer has to be checked as well: "12x" yields 12 with ptr at the x and is refused.
    if (ec != std::errc() || ptr != text.data() + text.size())
        throw std::invalid_argument(option + ": not a number: " + text);
    return value;
}

// Both bounds are accepted. Protocol::Spoil, for one, compares the value with a draw from [0, 1),
// so 1 hits each block it is given.
double Probability(const std::string& option, const std::string& text) {
    const double p = Number<double>(option, text);
    if (p < 0 || p > 1)
        throw std::invalid_argument(option + ": must lie between 0 and 1");
    return p;
}

// Zero is a real value here and differs from leaving the option out where the default is -1:
// --cancel-after 0 cancels before the first block. Refusing negative numbers keeps -1 as the mark
// of a fault that is off.
int Count(const std::string& option, const std::string& text) {
    const int n = Number<int>(option, text);
    if (n < 0)
        throw std::invalid_argument(option + ": must not be negative");
    return n;
}

} // namespace

// Stops at the first bad argument by throwing. --help and --version only set a flag and parsing
// goes on, so a mistake after them is still reported.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    // The default revision depends on the family, which may come later on the line, so the loop
    // only notes whether --rom was seen.
    bool romGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::string value;
        bool hasInlineValue = false;
        // Only arguments that start with two dashes are split, and at the first equals sign:
        // "--link=a=b" gives the option "--link" and the value "a=b". The separate flag lets
        // "--log=" mean an empty value instead of taking the next argument.
        if (auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option = option.substr(0, eq);
            hasInlineValue = true;
        }
        // Fetches the value of the current option. Without an inline value it moves i on to the
        // next argument, so a branch must call it just once, and only if its option takes a value.
        // The next argument is taken as it stands, even when it begins with dashes.
        auto arg = [&]() -> std::string {
            if (hasInlineValue)
                return value;
            if (i + 1 >= args.size())
                throw std::invalid_argument(option + " needs a value");
            return args[++i];
        };
        if (option == "--help" || option == "-h") {
            o.help = true;
        } else if (option == "--version") {
            o.version = true;
        } else if (option == "--link") {
            o.link = arg();
        } else if (option == "--count") {
            // Uses Number instead of Count because 0 is refused here too, and one message covers
            // both ends of the range.
            o.count = Number<int>(option, arg());
            if (o.count < 1 || o.count > 256)
                throw std::invalid_argument("--count must be 1 to 256");
        } else if (option == "--control") {
            o.control = true;
        } else if (option == "--family") {
            // Kept in a local because a second call of arg() would consume another argument.
            const std::string f = arg();
            if (f == "T1")
                o.family = Family::T1;
            else if (f == "T2")
                o.family = Family::T2;
            else
                throw std::invalid_argument("--family must be T1 or T2");
        } else if (option == "--rom") {
            // An empty text is refused, so o.rom is empty after the loop only when the option was
            // not given.
            o.rom = arg();
            romGiven = true;
            if (o.rom.empty())
                throw std::invalid_argument("--rom must not be empty");
        } else if (option == "--tree") {
            o.tree = arg();
        } else if (option == "--demo") {
            // An empty tree stands for the demo memory, so this undoes an earlier --tree, while a
            // later --tree wins again.
            o.tree.clear();
        } else if (option == "--dump-tree") {
            o.dumpTree = arg();
        } else if (option == "--free") {
            o.freeBytes = Number<std::uint64_t>(option, arg());
        } else if (option == "--start-byte") {
            // 0x15 is the ASCII code of NAK. That name is accepted in all lower or all upper case;
            // C and D must be capitals.
            const std::string s = arg();
            if (s == "nak" || s == "NAK")
                o.startByte = 0x15;
            else if (s == "C")
                o.startByte = 'C';
            else if (s == "D")
                o.startByte = 'D';
            else
                throw std::invalid_argument("--start-byte must be nak, C or D");
        } else if (option == "--screen-delay") {
            o.screenDelayMs = Count(option, arg());
        } else if (option == "--screen-pattern") {
            o.screenPattern = arg();
        } else if (option == "--write-pattern") {
            o.writePattern = arg();
        } else if (option == "--log") {
            o.log = arg();
        } else if (option == "--nak-first") {
            o.nakFirst = Count(option, arg());
        } else if (option == "--bad-sum") {
            o.badSum = Count(option, arg());
        } else if (option == "--screen-cut") {
            o.screenCut = Count(option, arg());
        } else if (option == "--silent") {
            o.silent = true;
        } else if (option == "--baud") {
            // The default 0 cannot be asked for explicitly: a given rate has to be at least 1.
            o.baud = Number<long>(option, arg());
            if (o.baud <= 0)
                throw std::invalid_argument("--baud must be positive");
        } else if (option == "--flip-prob") {
            o.flipProb = Probability(option, arg());
        } else if (option == "--drop-prob") {
            o.dropProb = Probability(option, arg());
        } else if (option == "--cancel-after") {
            o.cancelAfter = Count(option, arg());
        } else if (option == "--vanish-after") {
            o.vanishAfter = Count(option, arg());
        } else if (option == "--vanish-on-eval") {
            // An empty string is the default of this field, so an empty text could not be told
            // from an option that was not given.
            o.vanishOnEval = arg();
            if (o.vanishOnEval.empty())
                throw std::invalid_argument("--vanish-on-eval needs a text");
        } else if (option == "--stall-after") {
            o.stallAfter = Count(option, arg());
        } else if (option == "--repeat-block") {
            // 0 passes but selects no block, because SendFile compares the value with blocks + 1,
            // which starts at 1.
            o.repeatBlock = Count(option, arg());
        } else if (option == "--refuse-block") {
            // Protocol::OneTimeFault compares this with a block count that starts at 1, so 0 could
            // never match and is refused as a mistake. The same holds for the two twin options
            // below.
            o.refuseBlock = Number<int>(option, arg());
            if (o.refuseBlock < 1)
                throw std::invalid_argument("--refuse-block: blocks count from 1");
        } else if (option == "--silent-twin") {
            o.silentTwin = Number<int>(option, arg());
            if (o.silentTwin < 1)
                throw std::invalid_argument("--silent-twin: blocks count from 1");
        } else if (option == "--twin-error") {
            o.twinError = Number<int>(option, arg());
            if (o.twinError < 1)
                throw std::invalid_argument("--twin-error: blocks count from 1");
        } else if (option == "--sum-only") {
            o.sumOnly = true;
        } else if (option == "--noise") {
            o.noise = Probability(option, arg());
        } else if (option == "--lose-name-ack") {
            o.loseNameAck = true;
        } else if (option == "--lose-letters") {
            o.loseLetters = Count(option, arg());
        } else if (option == "--lose-eot-ack") {
            o.loseEotAck = true;
        } else if (option == "--store-damaged") {
            o.storeDamaged = true;
        } else if (option == "--seed") {
            o.seed = Number<std::uint64_t>(option, arg());
        } else {
            // A stray word without dashes ends up here as well, since there are no positional
            // arguments. An inline value has already been cut off the name shown.
            throw std::invalid_argument("unknown option " + option);
        }
    }
    // Waits for the end of the loop so that either option may come first. --count 1 together with
    // --control is allowed.
    if (o.count > 1 && o.control)
        throw std::invalid_argument("--control drives one calculator: not with --count");
    if (!romGiven)
        o.rom = o.family == Family::T2 ? "1.24" : "R";
    return o;
}

// The defaults and ranges are written out by hand, so a change in Options or ParseOptions has to
// be repeated here. A new option needs a field, a branch in the parser and an entry in this text.
std::string HelpText() {
    return R"(Usage: qvsim --link PATH [OPTIONS]
A simulated calculator running its XModem server on a pseudo-terminal.

  --link PATH           publish the pty's slave as the symlink PATH (a stale link is replaced)
  --count N             start N independent calculators on PATH-1 ... PATH-N (--log FILE
                        and --dump-tree DIR get the same suffix); each prints its ready line
  --control             read manual-mode commands from stdin, one per line:
                        xrecv NAME | xsend NAME | screen A|B | server | quit
  --family T1|T2        calculator family (default T1)
  --rom TEXT            ROM revision (default R for T1, 1.24 for T2)
  --tree DIR            load the memory from DIR (NAME.qv files, subfolders = directories)
  --demo                use the built-in demo memory (the default): GAMES, MATH, a few
                        variables, and TYPES with one variable of every common type
  --dump-tree DIR       write the memory to DIR on exit
  --free BYTES          free memory reported by M (default 126934)
  --start-byte nak|C|D  start byte when receiving (P, xrecv): check mode 1, 0 or 2 (default nak)
  --screen-delay MS     pause before a screen is sent (default 300)
  --screen-pattern NAME checker | border | stripes | text (default checker)
  --write-pattern FILE  write the screen pattern (.png: PNG, .pbma: plain PBM P1, else
                        binary PBM P4) and go on
                        (exit at once when no --link is given)
  --log FILE            event log, one line per event
Faults:
  --nak-first N         refuse the first N command packets with NAK
  --bad-sum N           send the first N reply packets with a wrong sum
  --silent              never answer anything
  --screen-cut N        a screen sent (screen A|B) stops after its first N bytes
  --baud N              pace the line both ways at N baud (10 bits per byte)
  --flip-prob P         flip one random bit of a sent block with probability P
  --drop-prob P         drop one random byte of a sent block with probability P
  --cancel-after N      send CAN CAN CAN after N blocks of a transfer
  --vanish-after N      close the pty and exit after N blocks of a transfer
  --vanish-on-eval TEXT close the pty and exit once a command line holding TEXT has run
  --stall-after N       stop answering after N blocks of a transfer
  --repeat-block N      when sending, send block N twice (as if its ACK was missed)
  --refuse-block N      the first time block N crosses the line it is damaged: sending, one
                        bit of it is flipped; receiving, it is refused with NAK
  --twin-error N        as --refuse-block, and the block's next crossing carries two bit
                        errors that cancel out in the 8-bit sum (unseen in that mode; a
                        received one is stored with them). Once per run.
  --silent-twin N       the first time block N crosses the line it carries two bit errors
                        that cancel out in the 8-bit sum, with no damage the sum sees before
                        (a CRC sees them). Once per run.
  --sum-only            when sending, ignore the CRC start bytes C and D (a calculator that
                        knows only the 8-bit sum)
  --noise P             line noise: every byte on the line, either way, has one random bit
                        flipped with probability P (0.001: one byte in a thousand)
  --lose-name-ack       P: the ACK of the name packet is lost on the line (the calculator
                        goes on and starts receiving)
  --lose-letters N      the first N command letters sent to the server are lost on the line
                        (the server never sees them)
  --lose-eot-ack        when receiving, the ACK of the final EOT is lost on the line (the
                        object is stored all the same)
  --store-damaged       every variable received by P is stored with one bit of its object
                        changed (a memory that spoils what it is given)
  --seed N              seed of the fault randomness (default 1)
  -h, --help            this text
  --version             the program's version

Exit status: 0 after quit, the end of the control input, SIGTERM or SIGINT (or
--vanish-after); 1 for any other failure; 2 for a mistake in the command line.
)";
}

} // namespace qvsim
