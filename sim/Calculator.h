// The simulated calculator: its XModem server (commands V E L M G P Q), its manual
// XRECV/XSEND and screen sending (driven by control lines), all on one pty, single-threaded.
#pragma once

#include "sim/Evaluator.h"
#include "sim/Log.h"
#include "sim/Options.h"
#include "sim/Protocol.h"
#include "sim/Pty.h"

#include <string>

namespace qvsim {

// Command letters of the XModem server.
constexpr unsigned char kCmdVersion = 'V'; // reply: the server's version text
constexpr unsigned char kCmdEval = 'E';    // packet: a command line to evaluate
constexpr unsigned char kCmdList = 'L';    // reply: listing of the current directory
constexpr unsigned char kCmdMemory = 'M';  // reply: free memory as decimal text
constexpr unsigned char kCmdGet = 'G';     // packet: name; then the variable in blocks
constexpr unsigned char kCmdPut = 'P';     // packet: name; then a file in blocks to store
constexpr unsigned char kCmdQuit = 'Q';    // leave the server

constexpr const char* kServerVersion = "QV XModem Server 2.1";

class Calculator {
public:
    Calculator(const Options& options, Pty& pty, EventLog& log, std::shared_ptr<Node> home);

    // Serves until quit, end of control input or a signal. Throws VanishRequested.
    void Run();

    Evaluator& Eval() { return evaluator_; }

private:
    void Command(unsigned char letter);
    void Get();
    void Put();
    bool ControlLine(const std::string& line); // false: quit
    void Store(const std::string& name, const std::string& received);
    void ReportControl(const std::string& line, const TransferResult& result);

    const Options& options_;
    Pty& pty_;
    EventLog& log_;
    Protocol protocol_;
    Evaluator evaluator_;
    bool inServer_ = true;
    int lettersToLose_ = 0; // --lose-letters: command letters still to be lost
};

} // namespace qvsim
