// The commands that run on one calculator only, by hand on the calculator's side (send, receive,
// capture), and those that need none: each prints as it goes, on stdout the results and on
// stderr what failed.
#include "Jobs.h"

#include "Connection.h"
#include "ListingText.h"
#include "LocalFiles.h"
#include "Png.h"
#include "Reports.h"
#include "TerminalHost.h"
#include "link/ops/Operations.h"
#include "link/ops/TreeCopy.h"
#include "link/serial/Serial.h"
#include "link/server/ObjectFileCheck.h"
#include "link/server/XModemServer.h"
#include "objfile/FixObj.h"
#include "objfile/ScreenDecode.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/PromptTexts.h"
#include "support/Utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrix::cli::one {
namespace {

namespace fs = std::filesystem;

// A port opened for a manual operation (the calculator's XRECV, XSEND or screen keys).
class ManualSession {
public:
    explicit ManualSession(const Options& o)
        : host(o.quiet, o.verbose, o.answer)
        , server(host) {
        SharedConnectionScope::Release(); // the shell's connection holds the port
        server.SetSpeed(o.speed);
        server.SetReceiveCheck(o.check);
        if (!server.OpenPort(o.port))
            throw Failed("a manual transfer needs a named port (--port PATH), not auto");
    }
    TerminalHost host;
    TXModemServer server;
};

// Goes to stderr so that stdout carries only results that a script can read.
void Say(const Options& o, const std::string& text) {
    if (!o.quiet)
        std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace

// Needs no Session: the ports are described without calling a calculator.
int Ports(const Options&, const Args& a) {
    if (a.flags.count("--watch"))
        return WatchPorts(a.flags.count("--json") > 0);
    return PrintPorts(a.flags.count("--json") > 0);
}

int Send(const Options& o, const Args& a) {
    const std::string& file = a.operands[0];
    if (::access(file.c_str(), R_OK) != 0)
        throw Failed("cannot read " + file + ": " + std::strerror(errno));
    // Refused before the port is opened and before the user starts XRECV on the calculator.
    if (const std::string why = DamagedObjectFileProblem(file); !why.empty())
        throw Failed(file + ": not sent: " + why);
    ManualSession m(o);
    if (!m.host.Prompt(kPromptBeforeFileDownload))
        throw Failed("cancelled");
    const TransferResult sent = m.server.SendFileManual(file);
    TerminalHost::CheckInterrupted();
    if (!sent)
        throw Failed("sending " + file + " failed: " + TerminalText(sent.reason));
    Say(o, TerminalText(PromptText(kPromptAfterFileDownload)));
    return 0;
}

int Receive(const Options& o, const Args& a) {
    const std::string& file = a.operands[0];
    std::error_code ec;
    if (a.flags.count("-n") && fs::exists(file, ec))
        throw Failed(file + " exists: not overwritten");
    ManualSession m(o);
    if (!m.host.Prompt(kPromptBeforeUpload))
        throw Failed("cancelled");
    const ReceivedObject got = m.server.ReceiveObjectManual(file);
    TerminalHost::CheckInterrupted();
    // A transfer that reports success but brought no bytes is a failure too.
    if (!got.transfer || got.bytes.empty())
        throw Failed("receiving " + file + " failed: " + TerminalText(got.transfer.reason));
    const bool raw = a.flags.count("--raw") > 0;
    // Without a size from a listing, only the object's own structure tells a whole copy from
    // a cut-short one; what does not walk to a complete object is not stored as one.
    if (!raw && !got.complete)
        throw Failed("receiving " + file + " failed: " + std::to_string(got.bytes.size()) +
                     " bytes arrived but they do not hold a complete object (cut short, or not "
                     "an object file); nothing was written. Use --raw to keep the bytes as "
                     "received.");
    // Reached only after every check, so a failed reception leaves an existing file as it was.
    // --raw stores all the bytes that arrived, otherwise only the object found in them is written.
    StringToFileAtomic(raw ? got.bytes : got.object, file);
    return 0;
}

int Capture(const Options& o, const Args& a) {
    const std::string file = a.values.count("-o") ? a.values.at("-o") : "screen.png";
    ManualSession m(o);
    if (!m.host.Prompt(kPromptBeforeScreenCapture))
        throw Failed("cancelled");
    const std::string stream = m.server.CaptureScreen().stream;
    TerminalHost::CheckInterrupted();
    ScreenImage image;
    // An empty stream is refused before it gets to the decoder.
    if (stream.empty() || !DecodeScreen(stream, image))
        throw Failed("no screen arrived from the calculator");
    // The length test keeps size() - 4 from wrapping round: for "a.p" the start would be far past
    // the end and compare would throw. The match is case-sensitive, so "a.PBM" is written as PNG.
    const bool pbm = file.size() >= 4 && file.compare(file.size() - 4, 4, ".pbm") == 0;
    StringToFileAtomic(pbm ? ScreenToPbm(image) : ScreenToPng(image), file);
    std::printf("%s\n", file.c_str());
    return 0;
}

int Fix(const Options& o, const Args& a) {
    const std::string& file = a.operands[0];
    // Works on a PC file alone and opens no port. Without -o the output name is passed on empty.
    const FixResult r = FixObjectFile(file, a.values.count("-o") ? a.values.at("-o") : "");
    Say(o, file + ": " + std::to_string(r.before) + " -> " + std::to_string(r.after) + " bytes");
    return 0;
}

namespace {

// A whole number from min to max, or the usage error wrong.
unsigned long WholeNumber(const std::string& text, unsigned long min, unsigned long max,
                          const std::string& wrong) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(wrong);
    const unsigned long n = std::stoul(text);
    if (n < min || n > max)
        throw UsageError(wrong);
    return n;
}

} // namespace

int Show(const Options&, const Args& a) {
    const auto png = a.values.find("--png");
    const auto scale = a.values.find("--scale");
    if (png == a.values.end()) {
        if (scale != a.values.end())
            throw UsageError("--scale goes with --png OUT");
        return ShowObjectFiles(a.operands,
                               {a.flags.count("--json") > 0, a.flags.count("--full") > 0});
    }
    if (a.operands.size() != 1)
        throw UsageError("show --png OUT takes one FILE");
    if (a.flags.count("--json") || a.flags.count("--full"))
        throw UsageError("show --png OUT writes a picture: --json and --full do not go with it");
    const unsigned factor =
        scale == a.values.end()
            ? 1
            : static_cast<unsigned>(
                  WholeNumber(scale->second, 1, 16, "--scale takes a whole number from 1 to 16"));
    WriteGraphicPng(a.operands[0], png->second, factor);
    std::printf("%s\n", png->second.c_str());
    return 0;
}

int Thumbnail(const Options&, const Args& a) {
    const std::size_t size = WholeNumber(
        a.operands[2], 1, 4096, "thumbnail: SIZE is a whole number of pixels from 1 to 4096");
    WriteThumbnail(a.operands[0], a.operands[1], size);
    return 0;
}

} // namespace kestrix::cli::one
