/*
 * Plays the calculator's side of the line on a single thread. Run waits on the pty, obeys control
 * lines first and then takes one byte; inside the server that byte goes to Command, which answers
 * it directly or hands over to Get or Put. Files from Put and from a manual xrecv both end in
 * Store, which writes into the evaluator's current directory, so an E command that changes
 * directory decides where later transfers read and write. inServer_ links the two inputs: manual
 * transfers and screen sending clear it, and the server line sets it again.
 */
#include "sim/Calculator.h"

#include "sim/Screen.h"

#include <cstdio>
#include <sstream>
#include <thread>

namespace qvsim {

namespace {

Faults FaultsFrom(const Options& o) {
    Faults f;
    f.nakFirst = o.nakFirst;
    f.badSum = o.badSum;
    f.flipProb = o.flipProb;
    f.dropProb = o.dropProb;
    f.cancelAfter = o.cancelAfter;
    f.vanishAfter = o.vanishAfter;
    f.stallAfter = o.stallAfter;
    f.repeatBlock = o.repeatBlock;
    f.refuseBlock = o.refuseBlock;
    f.twinError = o.twinError;
    f.silentTwin = o.silentTwin;
    f.sumOnly = o.sumOnly;
    f.loseNameAck = o.loseNameAck;
    f.loseEotAck = o.loseEotAck;
    return f;
}

CalculatorInfo InfoFrom(const Options& o) {
    CalculatorInfo info;
    info.family = o.family;
    info.rom = o.rom;
    return info;
}

// Flushed at once because stdout is block-buffered when it goes to a pipe, and a program waiting
// for the answer to its control line would not see it.
void Say(const std::string& text) {
    std::printf("qvsim: %s\n", text.c_str());
    std::fflush(stdout);
}

// The G wait for the PC's start byte: the PC starts its receiver half a second after our ACK.
constexpr int kServerStartWaitMs = 15000;
// XRECV/XSEND wait longer: the user is still clicking through the PC's dialog.
constexpr int kManualStartWaitMs = 60000;

} // namespace

// options, pty and log are kept as references and must outlive this object. lettersToLose_ is a
// copy, since Run counts it down.
Calculator::Calculator(const Options& options, Pty& pty, EventLog& log, std::shared_ptr<Node> home)
    : options_(options)
    , pty_(pty)
    , log_(log)
    , protocol_(pty, log, FaultsFrom(options), options.seed)
    , evaluator_(std::move(home), InfoFrom(options))
    , lettersToLose_(options.loseLetters) {}

void Calculator::Run() {
    for (;;) {
        pty_.Wait(1000);
        // Waiting control lines are drained before the end check below, so lines written just
        // before the control input closes are still carried out. They also come before line input:
        // a server line takes effect before the byte already waiting.
        while (pty_.HasControlLine())
            if (!ControlLine(pty_.TakeControlLine()))
                return;
        if (options_.control && pty_.ControlEnded())
            return;
        if (!pty_.HasInput())
            continue;
        const auto byte = pty_.ReadByte(0);
        if (!byte)
            continue;
        if (!inServer_) {
            // Out of the server the calculator does not listen to the line.
            log_.Line("info ignored " + Escape(std::string(1, static_cast<char>(*byte))));
            continue;
        }
        // With loseLetters at 2, the first two bytes read inside the server are logged and
        // dropped, and the third reaches Command. Bytes ignored outside the server do not count,
        // as that test comes first.
        if (lettersToLose_ > 0) {
            --lettersToLose_;
            log_.Line("info letter lost " + Escape(std::string(1, static_cast<char>(*byte))));
            continue;
        }
        Command(*byte);
    }
}

void Calculator::Command(unsigned char letter) {
    const bool known = letter == kCmdVersion || letter == kCmdEval || letter == kCmdList ||
                       letter == kCmdMemory || letter == kCmdGet || letter == kCmdPut ||
                       letter == kCmdQuit;
    log_.Line("cmd " + (known ? std::string(1, static_cast<char>(letter))
                              : Escape(std::string(1, static_cast<char>(letter)))));
    // The letter is logged before this test, so an unknown or silenced command leaves a trace
    // although the PC gets no reply.
    if (!known || options_.silent)
        return;
    switch (letter) {
    case kCmdVersion:
        protocol_.SendReply(kServerVersion);
        break;
    case kCmdList:
        protocol_.SendReply(ListingReply(evaluator_.Current()));
        break;
    case kCmdMemory:
        protocol_.SendReply(std::to_string(options_.freeBytes));
        break;
    case kCmdEval:
        if (auto line = protocol_.ReceiveCommandPacket()) {
            log_.Line("eval " + Escape(*line));
            // No reply tells the PC about the error; it goes to the log, and the evaluator keeps
            // it for a later ERRM.
            if (auto error = evaluator_.Run(*line); !error.empty())
                log_.Line("eval-error " + Escape(error));
            if (!options_.vanishOnEval.empty() &&
                line->find(options_.vanishOnEval) != std::string::npos) {
                // The line drops right after the command ran, before the PC hears of it.
                log_.Line("info vanish");
                throw VanishRequested{};
            }
        }
        break;
    case kCmdGet:
        Get();
        break;
    case kCmdPut:
        Put();
        break;
    case kCmdQuit:
        log_.Line("quit");
        // Without a test playing the user, restart the server at once so the demo goes on.
        inServer_ = !options_.control;
        break;
    default:
        break;
    }
}

void Calculator::Get() {
    const auto name = protocol_.ReceiveCommandPacket();
    if (!name)
        return;
    // Looks in the current directory alone, whereas the evaluator's own Lookup also climbs through
    // the parents.
    auto entry = evaluator_.Current().Find(*name);
    if (!entry) {
        // Nothing to send: wait for the PC's start byte and refuse with CAN.
        log_.Line("info no variable " + Escape(*name));
        if (pty_.ReadByte(kServerStartWaitMs)) {
            pty_.Write(std::string(3, static_cast<char>(kCAN)));
            log_.Line("can-out");
        }
        return;
    }
    const auto result =
        protocol_.SendFile(EntryFile(*entry, evaluator_.Info().Header()), kServerStartWaitMs);
    if (!result.ok)
        log_.Line("info send failed: " + Escape(result.why));
}

void Calculator::Store(const std::string& name, const std::string& received) {
    if (!IsValidName(name)) {
        // The calculator cannot store under such a name; the received file is dropped.
        log_.Line("info not stored, invalid name " + Escape(name));
        return;
    }
    // The blocks pad the file; keep the object only, as far as its own structure says.
    std::string file = TrimObjectFile(received);
    if (options_.storeDamaged && file.size() > 10) {
        // A bit of the object's data, past its prologue: the size stays, the content does not.
        file[file.size() - 1] ^= 0x10;
        log_.Line("info stored damaged " + Escape(name));
    }
    auto node = MakeVar(name, file);
    Node& dir = evaluator_.Current();
    // Tested before Add so that a received file cannot take the place of a directory; the
    // evaluator's STO keeps the same rule.
    if (auto existing = dir.Find(name); existing && existing->isDir) {
        log_.Line("info not stored over directory " + Escape(name));
        return;
    }
    const std::size_t size = node->file.size();
    dir.Add(node);
    log_.Line("stored " + Escape(node->Path()) + " " + std::to_string(size));
}

void Calculator::Put() {
    const auto name = protocol_.ReceiveCommandPacket(options_.loseNameAck);
    if (!name)
        return;
    // The whole file is received before Store looks at the name, so a name the calculator cannot
    // hold still lets the transfer run to its end.
    const auto result = protocol_.ReceiveFile(static_cast<unsigned char>(options_.startByte), 10);
    if (result.ok)
        Store(*name, result.data);
    else
        log_.Line("info receive failed: " + Escape(result.why));
}

void Calculator::ReportControl(const std::string& line, const TransferResult& result) {
    Say(result.ok ? "ok " + line : "failed " + line + ": " + result.why);
}

bool Calculator::ControlLine(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    std::string arg;
    in >> verb;
    // The argument is the rest of the line, inner blanks included: "xsend A B" looks for a
    // variable named "A B". It stays empty after a bare verb, and a bare xrecv or xsend then falls
    // through to the unknown-line answer.
    std::getline(in >> std::ws, arg);
    if (verb == "quit") {
        Say("ok " + line);
        return false;
    }
    if (verb == "server") {
        inServer_ = true;
        Say("ok " + line);
        return true;
    }
    if (verb == "xrecv" && !arg.empty()) {
        // The server stays off after the transfer, too; until a server line comes, Run logs and
        // drops incoming bytes.
        inServer_ = false;
        log_.Line("manual xrecv " + Escape(arg));
        auto result = protocol_.ReceiveFile(static_cast<unsigned char>(options_.startByte), 20);
        if (result.ok)
            Store(arg, result.data);
        ReportControl(line, result);
        return true;
    }
    if (verb == "xsend" && !arg.empty()) {
        inServer_ = false;
        log_.Line("manual xsend " + Escape(arg));
        auto entry = evaluator_.Current().Find(arg);
        TransferResult result;
        if (!entry)
            result.why = "no variable " + arg;
        else
            result = protocol_.SendFile(EntryFile(*entry, evaluator_.Info().Header()),
                                        kManualStartWaitMs);
        ReportControl(line, result);
        return true;
    }
    if (verb == "screen" && (arg == "A" || arg == "B")) {
        inServer_ = false;
        log_.Line("manual screen " + arg);
        const Screen screen = MakePattern(options_.screenPattern);
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.screenDelayMs));
        std::string stream = arg == "A" ? EncodeLayoutA(screen) : EncodeLayoutB(screen);
        // A negative cut, or one not below the stream's length, sends the stream whole, and 0
        // leaves nothing of it. The sign is tested before the cast, which would turn -1 into a
        // huge size.
        if (options_.screenCut >= 0 && static_cast<std::size_t>(options_.screenCut) < stream.size())
            stream.resize(static_cast<std::size_t>(options_.screenCut));
        pty_.Write(stream);
        ReportControl(line, {true, {}, {}});
        return true;
    }
    Say("failed " + line + ": unknown control line");
    return true;
}

} // namespace qvsim
