// The file operations of the connection: copies through the server (G and P), manual
// transfers to the calculator's own XRECV and from its XSEND, the family check before a file
// is sent, and the identification that ends every connect.
#include "link/server/XModemServer.h"

#include "link/server/ObjectFileCheck.h"
#include "link/server/Pause.h"
#include "link/server/ScratchFolder.h"
#include "link/transfer/ScreenCapture.h"
#include "link/transfer/YModem.h"
#include "objfile/FixObj.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrix {
namespace {

// The calculator stores its own version in this variable; the PC copies it and removes it.
constexpr const char* kVersionVariable = "$$$t";

// Cancels the calculator's side of a transfer that the PC ends before its thread runs.
void CancelQuietly(PortHandle port, int count) {
    try {
        WritePort(port, std::string(static_cast<size_t>(count), kCAN));
    } catch (const std::exception&) {
        // The line is gone; nobody is left waiting.
    }
}

// RaiseError's text, with the system's words for err as the detail line.
[[noreturn]] void RaiseFileError(const std::string& text, int err) {
    throw KestrixError("Error (" + text + ")", std::strerror(err));
}

} // namespace

TXModemServer::Ran TXModemServer::RunJob(std::unique_ptr<BlockJob> job, const std::string& caption,
                                         StatusView view) {
    TransferThread thread(std::move(job), Events());
    const StatusEnd shown = view == StatusView::Quiet ? host_.ExecuteQuietStatus(caption)
                                                      : host_.ExecuteStatus(caption, true);
    thread.RequestStop();
    host_.WaitForTransfer(thread);
    Ran ran{shown, thread.Join()};
    // A Cancel ends the thread with the connection error: it is still the user's Cancel, also
    // when the run had failed on its own by the time the stop came.
    if (shown == StatusEnd::Cancelled && ran.outcome.end != TransferEnd::Done)
        ran.outcome.end = TransferEnd::Cancelled;
    if (ran.outcome.connectionLost)
        host_.SetConnected(false);
    return ran;
}

TransferResult TXModemServer::ResultOf(const Ran& ran) {
    TransferResult result;
    result.end = ran.outcome.end;
    if (!result)
        result.reason = ran.outcome.failure;
    result.fileError = ran.outcome.fileError;
    return result;
}

TransferEvents TXModemServer::Events() {
    return TransferEvents([this](const TransferEvent& event) { OnTransferEvent(event); },
                          [this](const std::function<void()>& fn) { host_.Synchronize(fn); });
}

CheckMode TXModemServer::CheckToAsk() const {
    return crcUnanswered_ ? kCheckByteSum : receiveCheck_;
}

namespace {

// A hidden file beside path, for a copy that is compared and then kept or removed.
std::string SiblingPath(const std::string& path, const std::string& tag) {
    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + base + ".kestrix-" + tag;
}

// A second name for an existing file, taken before a copy may replace it. Unless released, it
// puts the file back where it was (when the copy replaced or removed it) as it goes; released,
// it only drops the second name. Where no second name can be made (no file, or a file system
// without hard links), it does nothing.
class KeptAside {
public:
    explicit KeptAside(std::string path)
        : path_(std::move(path)) {
        aside_ = SiblingPath(path_, "previous");
        ::unlink(aside_.c_str()); // left by a run that died: it is not the current file
        if (::link(path_.c_str(), aside_.c_str()) != 0)
            aside_.clear();
    }
    KeptAside(const KeptAside&) = delete;
    KeptAside& operator=(const KeptAside&) = delete;
    ~KeptAside() {
        if (aside_.empty())
            return;
        struct stat now {};
        struct stat kept {};
        const bool unchanged = ::stat(path_.c_str(), &now) == 0 &&
                               ::stat(aside_.c_str(), &kept) == 0 && now.st_ino == kept.st_ino &&
                               now.st_dev == kept.st_dev;
        // rename() of two names of one file does nothing, so an unchanged file only loses
        // its second name.
        if (unchanged || ::rename(aside_.c_str(), path_.c_str()) != 0)
            ::unlink(aside_.c_str());
    }
    void Release() {
        if (!aside_.empty())
            ::unlink(aside_.c_str());
        aside_.clear();
    }

private:
    std::string path_;
    std::string aside_;
};

std::string NoisyLineNote(const std::string& name, int retried) {
    return name + ": the line is noisy (" + std::to_string(retried) +
           (retried == 1 ? " block" : " blocks") + " sent again in the 8-bit sum mode)";
}

// The object of an object file as the calculator stores it: from the header's end to the
// object's own end (the whole rest when its structure cannot be walked).
std::string StoredObject(std::string file) {
    FixObjectSize(file);
    return file.size() > kObjectHeaderSize ? file.substr(kObjectHeaderSize) : std::string();
}

} // namespace

TransferResult TXModemServer::GetFile(const std::string& calculatorName, const std::string& pcFile,
                                      int size, bool sizeFromListing) {
    // The first copy replaces the file before it is compared; until the comparison has
    // confirmed it, the file it replaced stays aside and comes back if the copy is not kept.
    std::optional<KeptAside> previous;
    if (verify_)
        previous.emplace(pcFile);
    TransferResult result =
        Receive(calculatorName, pcFile, size, sizeFromListing, StatusView::Shown);
    if (verify_ && result && lastMode_ == kCheckByteSum && lastRetried_ > 0)
        result = VerifyGet(calculatorName, pcFile, size, sizeFromListing, std::move(result));
    if (result && previous)
        previous->Release();
    return result;
}

// While it lives, the fetches of the server report themselves as kind.
class TXModemServer::FetchReportedAs {
public:
    FetchReportedAs(TXModemServer& server, StatusKind kind)
        : server_(server)
        , was_(server.fetchKind_) {
        server_.fetchKind_ = kind;
    }
    ~FetchReportedAs() { server_.fetchKind_ = was_; }
    FetchReportedAs(const FetchReportedAs&) = delete;
    FetchReportedAs& operator=(const FetchReportedAs&) = delete;

private:
    TXModemServer& server_;
    StatusKind was_;
};

TransferResult TXModemServer::VerifyGet(const std::string& calculatorName,
                                        const std::string& pcFile, int size, bool sizeFromListing,
                                        TransferResult first) {
    const std::string shortName = CalcToText(LastPathComponent(calculatorName));
    const std::string note = NoisyLineNote(shortName, lastRetried_);
    first.verified = true;
    std::vector<std::string> copies = {FileToString(pcFile)};
    std::vector<std::string> paths;
    auto cleanUp = [&] {
        for (const auto& p : paths)
            ::unlink(p.c_str());
    };
    try {
        for (int fetch = 2; fetch <= 3; ++fetch) {
            ReportStatus(StatusKind::CopyingToCheck, shortName,
                         "Copying " + shortName + " again to compare");
            const FetchReportedAs checking(*this, StatusKind::CopyingToCheck);
            paths.push_back(SiblingPath(pcFile, "check" + std::to_string(fetch)));
            const TransferResult again =
                Receive(calculatorName, paths.back(), size, sizeFromListing, StatusView::Shown);
            if (!again) {
                // Unconfirmed, the first copy is not kept: the line that spoilt the second
                // may have spoilt it unseen.
                cleanUp();
                first.end = again.end;
                first.fileError = again.fileError;
                first.reason = note + ", and the copy to compare with failed: " + again.reason;
                ::unlink(pcFile.c_str());
                return first;
            }
            copies.push_back(FileToString(paths.back()));
            for (size_t k = 0; k + 1 < copies.size(); ++k) {
                if (copies[k] != copies.back())
                    continue;
                if (k != 0 && ::rename(paths.back().c_str(), pcFile.c_str()) != 0)
                    break;
                cleanUp();
                first.note = note + "; " + std::to_string(copies.size()) +
                             " copies were fetched and the kept one matched another";
                return first;
            }
        }
    } catch (...) {
        // Unconfirmed, the first copy is not left behind either.
        cleanUp();
        ::unlink(pcFile.c_str());
        throw;
    }
    cleanUp();
    ::unlink(pcFile.c_str());
    first.end = TransferEnd::Failed;
    first.reason = note + "; three copies all differ: the line is too noisy";
    return first;
}

TransferResult TXModemServer::Receive(const std::string& calculatorName, const std::string& pcFile,
                                      int size, bool sizeFromListing, StatusView view) {
    CheckConnected();
    const std::string shortName = CalcToText(LastPathComponent(calculatorName));
    ReportStatus(fetchKind_, shortName, "Requesting file " + shortName);
    SendCommandPacket(kCmdGet, calculatorName);
    try {
        ReportStatus(fetchKind_, shortName, "Copying " + shortName);
    } catch (...) {
        // The calculator waits for the start byte: tell it that none will come.
        CancelQuietly(port_.get(), 4);
        throw;
    }
    // The calculator pads its last block; the listing's size plus the 9 bytes of header and
    // prologue slack bound what is kept. The object file itself is the 8-byte header and the
    // listed size: a copy that ends before them is cut short, and once they are in, the EOT that
    // follows is the end (an object whose file fills its last block exactly has no slack byte).
    ReceiveOptions options;
    options.check = CheckToAsk();
    options.requiredSize = sizeFromListing ? static_cast<long long>(size) + 8 : 0;
    const Ran ran = RunJob(std::make_unique<TYModemRX>(
                               port_.get(), pcFile, static_cast<std::int32_t>(size) + 9, options),
                           "Copying " + shortName, view);
    lastMode_ = ran.outcome.mode;
    lastRetried_ = ran.outcome.retriedBlocks;
    if (options.check != kCheckByteSum && ran.outcome.mode == kCheckByteSum)
        crcUnanswered_ = true;
    const TransferResult result = ResultOf(ran);
    Pause(kPauseAfterGet);
    ReportStatusEnd();
    return result;
}

TransferResult TXModemServer::PutFile(const std::string& calculatorName,
                                      const std::string& pcFile) {
    RefuseDamagedObjectFile(pcFile); // before any question and any byte on the line
    CheckConnected();
    const std::string name = CalculatorNameOfFile(calculatorName);
    CheckStorableName(name, pcFile);
    if (!CheckFileFamily(pcFile)) {
        TransferResult declined;
        declined.end = TransferEnd::Declined;
        return declined;
    }
    Sent first = SendOnce(name, pcFile);
    if (!verify_ || !first.result || first.mode != kCheckByteSum)
        return first.result;
    TransferResult checked = VerifyPut(name, pcFile, first.result, first.retried);
    if (checked || checked.end == TransferEnd::Cancelled)
        return checked;
    // The stored copy is not the file (or could not be compared): once more, then it counts.
    const std::string shown = CalcToText(LastPathComponent(name));
    ReportStatus(StatusKind::SendingAgain, shown, "Sending " + shown + " again");
    Sent second = SendOnce(name, pcFile);
    if (!second.result) {
        second.result.reason =
            checked.reason + "; sending it again failed: " + second.result.reason;
        return second.result;
    }
    if (second.mode != kCheckByteSum)
        return second.result;
    TransferResult again = VerifyPut(name, pcFile, second.result, second.retried);
    if (again)
        again.note = (again.note.empty() ? "" : again.note + ". ") + shown +
                     " failed its check once and was sent again; the copy fetched back now "
                     "matches the file";
    else if (again.end != TransferEnd::Cancelled)
        again.reason += "; it was sent twice and failed its check both times";
    return again;
}

TXModemServer::Sent TXModemServer::SendOnce(const std::string& name, const std::string& pcFile) {
    const std::string shown = CalcToText(LastPathComponent(name));
    ReportStatus(StatusKind::Sending, shown, "Sending PUT command");
    const char start = SendPutCommand(name);
    SendOptions options;
    options.startByte = start;
    std::unique_ptr<TYModemTX> job;
    try {
        ReportStatus(StatusKind::Sending, shown, "Copying " + shown);
        job = std::make_unique<TYModemTX>(port_.get(), pcFile, false, options);
    } catch (...) {
        // The calculator took the packet and waits for blocks: whatever ends the put here (a
        // signal seen at the status text) must not leave it waiting.
        CancelQuietly(port_.get(), 3);
        throw;
    }
    const Ran ran = RunJob(std::move(job), "Copying " + CalcToText(name));
    const TransferOutcome& sent = ran.outcome;
    TransferResult result = ResultOf(ran);
    result.storedName = name;
    Pause(kPauseAfterPut);
    ReportStatusEnd();
    const bool failedOnline = !result && result.end != TransferEnd::Cancelled;
    if (failedOnline && sent.allBlocksSent && StoredWhole(name, pcFile)) {
        // The calculator stored everything; only the acknowledgement of the end was lost.
        result.end = TransferEnd::Done;
        result.note = shown + " was stored whole on the calculator, although it never "
                              "acknowledged the end of the transfer";
        result.reason.clear();
    } else if (failedOnline && sent.started) {
        // The calculator stores what it got, also when noise reads as the end of the transfer.
        result.note = shown + " on the calculator may now be incomplete";
        result.reason += "\r\n" + result.note;
    }
    if (result) {
        try {
            result.objectSize = static_cast<long long>(StoredObject(FileToString(pcFile)).size());
        } catch (const KestrixError&) {
            // The file went away after it was sent: nothing to compare a listing with.
        }
    }
    return {std::move(result), sent.mode, sent.retriedBlocks};
}

bool TXModemServer::StoredWhole(const std::string& name, const std::string& pcFile) {
    try {
        const std::string object = StoredObject(FileToString(pcFile));
        SendCommand(kCmdList);
        Pause(kPauseBeforeReply);
        const TItemList entries = ParseListing(ReceivePacket(2000), this);
        host_.SetConnected(true);
        for (const auto& e : entries)
            if (e->Name == name && !e->IsDirectory() &&
                e->Size == static_cast<std::int32_t>(object.size()))
                return true;
    } catch (const KestrixError&) {
        // No listing: nothing says that the variable arrived.
    }
    return false;
}

std::vector<TXModemServer::Unconfirmed>
TXModemServer::UnconfirmedPuts(const std::string& dirPath,
                               const std::vector<TransferResult>& puts) {
    std::vector<const TransferResult*> open;
    for (const auto& p : puts)
        if (p && !p.verified)
            open.push_back(&p);
    if (open.empty())
        return {};
    const DirListing listing = ListDir(dirPath);
    // A listing the calculator cut short may leave out a variable that is there.
    const std::string why =
        listing.completeness.Complete()
            ? "not confirmed: the calculator's listing does not show it with the size of its file"
            : "not confirmed: the calculator's listing of the directory is incomplete and does "
              "not show it";
    std::vector<Unconfirmed> missing;
    for (const TransferResult* p : open) {
        const bool shown =
            std::any_of(listing.entries.begin(), listing.entries.end(), [&](const auto& e) {
                return e->Name == p->storedName && !e->IsDirectory() && e->Size == p->objectSize;
            });
        if (!shown)
            missing.push_back({p->storedName, why});
    }
    return missing;
}

TransferResult TXModemServer::VerifyPut(const std::string& name, const std::string& pcFile,
                                        TransferResult sent, int retried) {
    const std::string shown = CalcToText(LastPathComponent(name));
    // After blocks sent again the line is the news; after a clean sending the result is.
    const std::string noisy = retried > 0 ? NoisyLineNote(shown, retried) + ", and " : "";
    sent.verified = true;
    const std::string object = StoredObject(FileToString(pcFile));
    ScratchFolder scratch;
    // Named after the variable: the copy's texts name what is being compared.
    const std::string copy = scratch.Path() + "/" + ObjectFileName(LastPathComponent(name));
    ReportStatus(StatusKind::CheckingSent, shown, "Copying " + shown + " back to compare");
    const FetchReportedAs checking(*this, StatusKind::CheckingSent);
    // The fetch back is itself checked when its own line was noisy (GetFile's verification).
    const TransferResult back = GetFile(name, copy, static_cast<int>(object.size()));
    if (!back) {
        sent.end = back.end;
        sent.fileError = back.fileError;
        sent.reason = noisy + "fetching it back to compare failed (" +
                      ReplaceAll(back.reason, "\r\n", " ") + "): " + shown +
                      " on the calculator may be damaged";
        return sent;
    }
    if (StoredObject(FileToString(copy)) != object) {
        sent.end = TransferEnd::Failed;
        sent.reason = noisy + "the variable fetched back differs from the file: " + shown +
                      " on the calculator is damaged";
        return sent;
    }
    if (retried > 0)
        sent.note = (sent.note.empty() ? "" : sent.note + ". ") + NoisyLineNote(shown, retried) +
                    "; the variable fetched back matches the file";
    return sent;
}

TransferResult TXModemServer::SendFileManual(const std::string& pcFile) {
    RefuseDamagedObjectFile(pcFile);
    const std::string shown = LastPathComponent(pcFile);
    ReportStatus(StatusKind::SendingFile, shown, "Copying " + shown);
    const TransferResult result = ResultOf(
        RunJob(std::make_unique<TYModemTX>(port_.get(), pcFile, true), "Copying " + pcFile));
    ReportStatusEnd();
    return result;
}

ReceivedBytes TXModemServer::ReceiveFileManual(const std::string& pcFile) {
    const std::string shown = LastPathComponent(pcFile);
    ReportStatus(StatusKind::ReceivingFile, shown, "Copying " + shown);
    ReceiveOptions options;
    options.check = CheckToAsk();
    Ran ran = RunJob(std::make_unique<TYModemRX>(port_.get(), pcFile, kMemoryMode, options),
                     "Copying " + pcFile);
    if (options.check != kCheckByteSum && ran.outcome.mode == kCheckByteSum)
        crcUnanswered_ = true;
    return {ResultOf(ran), std::move(ran.outcome.data)};
}

ReceivedObject TXModemServer::ReceiveObjectManual(const std::string& pcFile) {
    ReceivedBytes received = ReceiveFileManual(pcFile);
    ReceivedObject got;
    got.transfer = std::move(received.transfer);
    got.bytes = std::move(received.bytes);
    got.object = got.bytes;
    got.complete = FixObjectSize(got.object);
    if (!got.complete)
        got.object = got.bytes;
    return got;
}

CapturedScreen TXModemServer::CaptureScreen() {
    ReportStatus(StatusKind::CapturingScreen, "", "Capturing screen");
    Ran ran = RunJob(std::make_unique<TSRX>(port_.get()), "Capturing Screen");
    CapturedScreen got;
    got.transfer = ResultOf(ran);
    // A cancelled capture is discarded even when the whole stream arrived.
    if (ran.view != StatusEnd::Finished) {
        got.transfer.end = TransferEnd::Cancelled;
        got.transfer.reason.clear();
    } else if (got.transfer) {
        got.stream = std::move(ran.outcome.data);
    } else if (ran.outcome.bytes == 0 && !ran.outcome.connectionLost &&
               got.transfer.reason.empty()) {
        // Silence is not a transfer that stopped: say what the wait was for.
        got.transfer.reason = NoScreenArrivedText(ScreenWaitMs(), speed_);
    }
    return got;
}

std::string ReadFileHeader(const std::string& pcFile) {
    // Non-blocking, so that a fifo without a writer cannot hang us; the type is checked before
    // a byte is read, so that a folder, fifo, socket or device is refused as unopenable.
    const int fd = ::open(pcFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        RaiseFileError("Unable to open file " + pcFile + " " + std::to_string(errno), errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        const char* what = S_ISDIR(st.st_mode)    ? "It is a folder, not a file."
                           : S_ISFIFO(st.st_mode) ? "It is a named pipe (fifo), not a file."
                           : S_ISSOCK(st.st_mode) ? "It is a socket, not a file."
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)
                               ? "It is a device, not a file."
                               : "It is not a regular file.";
        throw KestrixError("Error (Unable to open file " + pcFile + " " + std::to_string(err) + ")",
                           what);
    }
    std::string header(8, '\0');
    const long got = ReadFully(fd, header.data(), header.size());
    if (got < 0) {
        const int err = errno;
        ::close(fd);
        RaiseFileError("Cannot read from file " + pcFile + std::to_string(err), err);
    }
    ::close(fd);
    header.resize(static_cast<size_t>(got));
    return header;
}

bool TXModemServer::CheckFileFamily(const std::string& pcFile) {
    const std::string header = ReadFileHeader(pcFile);
    const std::string_view expected = IsFamilyT2() ? kObjectMagicT2 : kObjectMagicT1;
    if (std::string_view(header).starts_with(expected))
        return true;
    // Whatever file was chosen, its bytes are shown readably (a PNG's line break as \x0D).
    const std::string family = header.size() > 2 ? EscapeBytes(header.substr(2, 4)) : std::string();
    const std::string text =
        pcFile + "\r\n\r\nis a " + family + " file and does not match the calculator.\r\n" +
        "This may damage the calculator contents.\r\n\r\n" + "Do you wish to continue?";
    return host_.AskOkCancel(text, "Warning");
}

TXModemServer::TemporaryCopy TXModemServer::FetchTemporary(const std::string& commandLine,
                                                           const std::string& name,
                                                           const std::string& scratchTag) {
    SendCommandPacket(kCmdEvaluate, commandLine);
    TemporaryCopy got;
    try {
        ScratchFolder scratch(scratchTag);
        const std::string local = scratch.Path() + "/" + name;
        // The variable is short; its size is not listed. The copy is the exchange's own, not
        // one the user asked for: it runs without showing anything.
        if (Receive(name, local, 100, false, StatusView::Quiet))
            got.file = FileToString(local);
    } catch (const ConnectionError&) {
        throw;
    } catch (const KestrixError& e) {
        // A local failure (no temporary folder, an unreadable copy) is a failed copy: the
        // variable is still removed.
        got.localFailure = e.what();
    }
    DeleteObject(name);
    return got;
}

std::optional<std::string> TXModemServer::TakeTemporary(const std::string& name, int size) {
    CheckConnected();
    std::optional<std::string> file;
    try {
        ScratchFolder scratch("temporary");
        const std::string local = scratch.Path() + "/" + ObjectFileName(name);
        if (Receive(name, local, size, true, StatusView::Quiet))
            file = FileToString(local);
    } catch (const ConnectionError&) {
        throw;
    } catch (const KestrixError&) {
        // No copy on the PC's side: the variable is removed all the same.
    }
    DeleteObject(name);
    return file;
}

void TXModemServer::Identify() {
    const TemporaryCopy version = FetchTemporary(
        std::string("VERSION DROP '") + kVersionVariable + "' STO", kVersionVariable, "identify");
    RemoveStaleTemporaries();
    std::string revision;
    if (version.file) {
        const IdentityText identity = DecodeIdentity(*version.file);
        SetFamily(identity.family);
        revision = identity.revision;
        host_.SetRomRevision(revision);
    } else if (!version.localFailure.empty()) {
        // The connection stands, with the family unknown.
        ReportStatus(StatusKind::IdentifyFailed, version.localFailure,
                     "Cannot identify the calculator: " + version.localFailure);
    }
    deviceVersion_ += "   ROM: " + revision;
}

void TXModemServer::RemoveStaleTemporaries() {
    // A name that is not there is an error that IFERR catches; DROP takes the name back off.
    std::string line;
    for (const char* stale : {kTextVariable, kErrorVariable})
        line += std::string(line.empty() ? "'" : " '") + stale + "' IFERR PURGE THEN DROP END";
    SendCommandPacket(kCmdEvaluate, line);
}

IdentityText DecodeIdentity(const std::string& file) {
    IdentityText id;
    if (file.size() >= 6)
        id.family = file.substr(4, 2);
    if (std::string_view(file).starts_with(kObjectMagicT1)) {
        if (file.size() >= 8)
            id.revision = file.substr(7, 1);
        return id;
    }
    if (file.size() < 12)
        return id;
    const int byte11 = static_cast<unsigned char>(file[10]);
    const int byte12 = static_cast<unsigned char>(file[11]);
    // Nibbles 3 to 5 of the string's length field: the length in nibbles, the field included.
    const int nibbles = (byte12 * 16) % 4096 + byte11 / 16;
    const long long cut = 13 + (nibbles - 5) / 2;
    const std::string text = file.substr(
        0, static_cast<size_t>(std::clamp<long long>(cut, 0, static_cast<long long>(file.size()))));
    const std::string marker = "Revision #";
    const size_t at = text.find(marker);
    if (at != std::string::npos)
        id.revision = text.substr(at + marker.size());
    return id;
}

} // namespace kestrix
