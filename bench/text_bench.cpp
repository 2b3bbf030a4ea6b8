// An edit round trip of a program as text against the simulated calculator on a paced line:
// its text out (ObjectToText) and the edited text in (TextToObject, replacing it), beside a
// plain get and put of the same variable's object file, and the line time of the bytes
// (the object file at baud / 10 bytes per second). A plain program that prints a table:
//
//   text_bench [BYTES] [BAUD]     (default a program of about 1024 bytes, 9600 baud)
//
// The connection is made once, before anything is timed. The tool's own round trip
// (kestrix-cli get --text, then put --text, each with its connect) is timed too.
#include "FakeHost.h"
#include "Qvsim.h"
#include "TempFolder.h"
#include "link/ops/TextOps.h"
#include "sim/ObjectText.h"
#include "support/Utils.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace kestrix;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A program of reals, strings, names and commands whose object file is about bytes long.
std::string Program(std::size_t bytes) {
    std::vector<qvsim::Nibbles> items;
    const char* commands[] = {"DUP", "+", "SWAP", "DROP", "DISP", "IF", "THEN", "END"};
    std::size_t nibbles = 10;
    for (int k = 0; nibbles / 2 + 8 < bytes; ++k) {
        qvsim::Nibbles item;
        switch (k % 4) {
        case 0:
            item = qvsim::EncodeReal(k * 1.25);
            break;
        case 1:
            item = qvsim::EncodeString("line " + std::to_string(k));
            break;
        case 2:
            item = qvsim::EncodeGlobalName("V" + std::to_string(k % 7));
            break;
        default:
            item = qvsim::EncodePointer(qvsim::BuiltInAddress(commands[k / 4 % 8]).value());
        }
        nibbles += item.size();
        items.push_back(std::move(item));
    }
    return qvsim::PackObjectFile(qvsim::FileHeader(qvsim::Family::T1, 'R'),
                                 qvsim::EncodeComposite(qvsim::kPrologueProgram, items));
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const long baud = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 9600;
    test::TempFolder tree, work;
    const std::string program = Program(bytes);
    StringToFile(program, tree / "PROG.qv");
    const double lineTime = static_cast<double>(program.size()) / (static_cast<double>(baud) / 10);

    test::Qvsim sim({"--baud", std::to_string(baud), "--tree", tree.Path()});
    test::FakeHost host;
    TXModemServer server(host);
    server.SetSpeed(std::to_string(baud));
    server.Connect(sim.Port());
    OpObserver quiet;

    auto t = Clock::now();
    TWalkGuard walk;
    const TextResult text = ObjectToText(server, walk, {}, "PROG", quiet);
    const double out = Seconds(t);
    if (!text) {
        std::fprintf(stderr, "text_bench: no text: %s\n", text.why.c_str());
        return 1;
    }
    std::string edited = text.text;
    edited.replace(edited.find("DROP"), 4, "SWAP");
    t = Clock::now();
    const CompileResult in =
        TextToObject(server, walk, {}, "PROG", edited, ExistingName::Replace, quiet);
    const double back = Seconds(t);
    if (!in) {
        std::fprintf(stderr, "text_bench: not compiled: %s\n", in.why.c_str());
        return 1;
    }

    t = Clock::now();
    const GetResult got =
        GetVariable(server, walk, {}, "PROG", work / "PROG.qv", GetPolicy{}, quiet);
    const double get = Seconds(t);
    PutObserver seen;
    t = Clock::now();
    const PutReport put = PutFiles(server, walk, {work / "PROG.qv"}, {}, PutPolicy{}, seen);
    const double putTime = Seconds(t);
    server.Connect("");

    // The tool, as a user runs it: two commands, each connecting.
    const std::string cli = std::string(KESTRIX_CLI_PATH) + " --port " + sim.Port() + " --speed " +
                            std::to_string(baud) + " -q ";
    t = Clock::now();
    const int getText = std::system((cli + "get --text PROG -o " + (work / "PROG.txt")).c_str());
    const double cliOut = Seconds(t);
    t = Clock::now();
    const int putText = std::system((cli + "put --text " + (work / "PROG.txt")).c_str());
    const double cliIn = Seconds(t);

    std::printf("program: object file %zu bytes, text %zu bytes, %ld baud; line time of the "
                "object file %.2f s, of the text %.2f s\n",
                program.size(), text.text.size(), baud, lineTime,
                static_cast<double>(text.text.size()) / (static_cast<double>(baud) / 10));
    std::printf("%-34s %8s %10s\n", "step", "seconds", "x line");
    auto row = [&](const char* what, double s) {
        std::printf("%-34s %8.2f %10.1f\n", what, s, s / lineTime);
    };
    row("text out (ObjectToText)", out);
    row("text in (TextToObject)", back);
    row("edit round trip (out + in)", out + back);
    row("plain get of PROG.qv", get);
    row("plain put of PROG.qv", putTime);
    row("kestrix-cli get --text", cliOut);
    row("kestrix-cli put --text", cliIn);
    row("kestrix-cli round trip", cliOut + cliIn);
    if (got.outcome != GetResult::Outcome::Copied || !put.files.front().attempted || getText != 0 ||
        putText != 0) {
        std::fprintf(stderr, "text_bench: a copy or a command failed\n");
        return 1;
    }
    return 0;
}
