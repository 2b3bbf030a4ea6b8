// TXModemServer: the one connection to the calculator's XModem server program.
//
// It owns the serial port handle, knows the selected port and line speed, and speaks the
// server's command protocol: one-letter commands, and command packets in both directions
//
//     length (2 bytes, big-endian) | data (length bytes) | ByteSum(data) (1 byte)
//
// acknowledged with ACK (0x06) or refused with NAK (0x15).
//
// Threads: the object runs on its host's connection thread, the one thread that constructs it,
// calls it and destroys it: the tool's main thread, each port's thread of the many-port runner,
// the window's connection worker. That thread pumps the host's queue (MainThreadQueue), so every
// exchange is synchronous there; file data moves in a transfer thread that borrows the port
// while the host shows its status view, and hands its events over to the connection thread.
//
// The object reaches its host (the window, the terminal, a test) only through ServerHost.
#pragma once

#include "link/serial/Serial.h"
#include "link/server/ServerHost.h"
#include "link/server/XPObject.h"
#include "link/transfer/Checks.h"
#include "link/transfer/ControlBytes.h"
#include "link/transfer/TransferEnd.h"
#include "link/transfer/TransferEvent.h"
#include "support/Errors.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrix {

// Command letters of the calculator's server.
inline constexpr char kCmdVersion = 'V';  // reply packet: the version text
inline constexpr char kCmdEvaluate = 'E'; // packet from the PC: a command line to evaluate
inline constexpr char kCmdList = 'L';     // reply packet: listing of the current directory
inline constexpr char kCmdMemory = 'M';   // reply packet: free memory
inline constexpr char kCmdGet = 'G';      // packet with a name, then the variable in blocks
inline constexpr char kCmdPut = 'P';      // packet with a name, then a file in blocks to it
inline constexpr char kCmdQuit = 'Q';     // the calculator leaves the server

// The temporary variables of the exchanges that turn an object into text and text into an
// object (link/ops/TextOps.h): the text, and the calculator's message when a compile failed.
// Those exchanges remove them again; a connect removes one that a lost line left behind in the
// calculator's current directory.
inline constexpr const char* kTextVariable = "$$$x";
inline constexpr const char* kErrorVariable = "$$$e";

inline constexpr const char* kOpenFailedText =
    "The connectivity kit is unable to open the communication com :";
inline constexpr const char* kNotConnectedText =
    "No device connected. Check you are in Xmodem server (RShift RightArrow)";
inline constexpr const char* kNoDeviceDetectedText =
    "No device detected. Check the cable connections and the calculator.";

// The check the PC asks for when it receives: the 16-bit CRC, which sees the errors that the
// 8-bit sum lets pass (two bit errors in one block can cancel out in a sum). A calculator that
// does not answer it gets the sum after a few requests.
inline constexpr CheckMode kDefaultReceiveCheck = kCheckTableCrc;

// How a copy ended. Converts to true only when it is Done.
struct TransferResult {
    TransferEnd end = TransferEnd::Failed;
    // Why the copy failed: the text of its last error event (empty when done, or declined); a
    // put that failed after the calculator began to receive adds that the variable there may
    // be incomplete.
    std::string reason;
    // Something the user should read although the copy is done: that a second copy was compared
    // on a noisy line, or that the calculator stored the object although the end of the
    // transfer was never acknowledged. Empty when there is nothing to say.
    std::string note;
    // The copy was checked against another one fetched from the calculator: a get whose line
    // was noisy (blocks sent again in the 8-bit sum mode), a put in the 8-bit sum mode.
    bool verified = false;
    // PutFile: the name the variable was stored under and the size of its object in bytes, as
    // the listing shows it (-1 before the file was read), for a later look at the listing.
    std::string storedName;
    long long objectSize = -1;
    // The errno with which the PC file failed (ENOSPC: the disk is full); 0 when it did not.
    int fileError = 0;

    explicit operator bool() const { return end == TransferEnd::Done; }
};

// What a manual receive brought: how it ended and the bytes as they came (on failure too: every
// accepted block, padding included).
struct ReceivedBytes {
    TransferResult transfer;
    std::string bytes;
};

// What a manual receive brought: the bytes as they came and the object they hold.
struct ReceivedObject {
    TransferResult transfer;
    std::string bytes;     // every accepted block, padding included
    std::string object;    // bytes cut to the object's end; equal to bytes when not complete
    bool complete = false; // the object's end was found (FixObjectSize)
};

// What a screen capture brought.
struct CapturedScreen {
    TransferResult transfer; // ok when the whole stream arrived and the user did not cancel
    std::string stream;      // empty unless ok
};

class TXModemServer {
public:
    // The host must outlive the object.
    explicit TXModemServer(ServerHost& host);
    ~TXModemServer();
    TXModemServer(const TXModemServer&) = delete;
    TXModemServer& operator=(const TXModemServer&) = delete;

    // True while a port is selected (after Connect or OpenPort succeeded, and still after Quit).
    bool IsOpen() const { return !portName_.empty(); }

    // Closes any open port; "" stays closed; "auto" in any case searches every port; otherwise
    // opens the port, reads the version and identifies the calculator. A version request that
    // brings no byte at all within its 500 ms is sent once more in place of the first refusal
    // (the single letter may have been lost); a port without a calculator still costs four
    // waits for the reply, about 3 s, as when it was refused four times. Failures raise
    // "Error (The connectivity kit is unable to open the communication com :" + port + ")".
    void Connect(const std::string& port);
    // Opens the port without any exchange (manual transfers, screen capture). Returns false when
    // the port is "auto", after telling the user; true when open (or already open).
    bool OpenPort(const std::string& port);
    // Changes the line speed, reconnecting on the same port when one was open.
    void SetSpeed(const std::string& speed);
    // Takes over a port opened elsewhere (a test's or a fuzzer's line), closing the one it
    // had; an empty owner just closes. The selected port name is left as it was.
    void UsePort(OwnedPort handle);

    // One command letter (kCmd...): waits until the line is quiet (DrainPort, so that no
    // leftover of an earlier exchange is read as the answer), writes the letter and gives the
    // server a moment to read it. Raises the connection error when the line fails.
    void SendCommand(char letter);
    // One command packet (length, data, ByteSum), written until the calculator acknowledges it:
    // a refusal or 1 s of silence shows the connection error text and sends it again, five
    // tries in all before the connection error is raised. Acknowledged, it marks the host
    // connected after the calculator has had its moment to act on it. Packets longer than
    // 0xFFFF bytes are refused before anything is sent.
    void SendPacket(const std::string& data);
    // The calculator's reply packet. Its first byte is waited for up to timeoutMs; after that the
    // reply must come without a pause longer than ReplySilenceMs (and within timeoutMs + 30 ms
    // per byte). A good one is acknowledged and returned. A bad or missing one is refused with
    // NAK, four times at most before the connection error: a wrong sum, a reply cut short, and
    // a length above 10000, the most the calculator ever sends at once (refused as soon as the
    // length has arrived, so a damaged length never makes the PC wait for bytes that are not
    // coming). A reply whose first byte is the version letter V is the calculator answering
    // with nothing to frame (no length follows the letter, so nothing could be read as one):
    // the receive ends at once, empty and not acknowledged.
    std::string ReceivePacket(int timeoutMs);
    void Quit();

    // Has the calculator evaluate the command line in its current directory (E and its packet).
    // Nothing comes back: what the line did shows in the listing and in the variables it stored.
    void Evaluate(const std::string& commandLine);

    // The calculator's directories, named by TXPObject paths such as \\DIR1\SUB.
    void ChangeDir(const std::string& path);
    // Makes the directory current and lists it. A reply that may have been cut at the server's
    // limit (ListingMayBeCut) is checked against the calculator's own count of the entries, which
    // it stores in a temporary variable of the directory; the PC copies that and removes it (also
    // when the copy failed), and it is never among the entries returned. Any other listing costs
    // nothing more.
    DirListing ListDir(const std::string& path);
    // ListDir of the current directory, with no change of directory first (one command line
    // less, when the caller has just made it current or worked in it).
    DirListing ListCurrentDir();
    // Copies the temporary variable name of the current directory, which an exchange of the PC's
    // own made (size: its size in the listing), without a status view, and removes it again,
    // also after a failed copy. The object file, or nullopt when the copy failed (a failure on
    // the PC's side too).
    std::optional<std::string> TakeTemporary(const std::string& name, int size);
    std::string GetFreeMemory();

    // Edits in the calculator's current directory. Names that the calculator's command line
    // cannot carry (an apostrophe) and new names it cannot store under (CheckNewName) are
    // refused before anything is sent.
    void DeleteObject(const std::string& name);
    void RenameObject(const std::string& oldName, const std::string& newName, bool isDirectory);
    // A new, empty directory: names the calculator cannot store under (NameProblem, an
    // apostrophe among them) are refused before anything is sent.
    void CreateDir(const std::string& name);

    // Copies through the server. GetFile copies calculatorName from the calculator's current
    // directory (ChangeDir or ListDir first: it sends the name as it is, no path). It writes at
    // most size + 9 bytes to pcFile and leaves no file when the copy fails; with sizeFromListing
    // (size is the listing's) a copy that ends with fewer than size + 8 bytes (header and object)
    // fails as cut short, and a calculator that sends more than a block beyond that is cancelled.
    // PutFile takes the PC file's name (CalculatorNameOfFile: "NAME.qv" is stored as NAME, %XX
    // escapes and the calculator's characters map back to bytes; a character the calculator lacks
    // is refused before anything is sent) and asks CheckFileFamily first. Both return how the
    // transfer ended.
    TransferResult GetFile(const std::string& calculatorName, const std::string& pcFile, int size,
                           bool sizeFromListing = true);
    TransferResult PutFile(const std::string& calculatorName, const std::string& pcFile);
    // After puts into the directory dirPath: lists it and returns those puts whose variable it
    // does not show with the object's size, each with why ("not confirmed: ..."). Puts that
    // were verified (fetched back) are confirmed already and cost nothing; the listing is made
    // only when one is left.
    struct Unconfirmed {
        std::string name;
        std::string why;
    };
    std::vector<Unconfirmed> UnconfirmedPuts(const std::string& dirPath,
                                             const std::vector<TransferResult>& puts);
    // Manual mode, on a port opened with OpenPort: the calculator's own XRECV gets pcFile in
    // 128-byte blocks; ReceiveFileManual returns the bytes its XSEND sent, padded to whole blocks
    // (on failure too: the blocks accepted).
    TransferResult SendFileManual(const std::string& pcFile);
    ReceivedBytes ReceiveFileManual(const std::string& pcFile);
    // ReceiveFileManual, then the object cut to its true size: the calculator pads its last
    // block, and only the object's own structure tells where it ends (FixObjectSize).
    ReceivedObject ReceiveObjectManual(const std::string& pcFile);
    // Manual mode: listens for the screen stream the calculator sends on its own; the stream is
    // empty when nothing complete arrived or the user cancelled.
    CapturedScreen CaptureScreen();
    // True when pcFile's header names the connected family, or when the user accepts the
    // mismatch. Raises "Error (Unable to open file PATH CODE)" with the system's words as the
    // detail when the file cannot be opened or is no regular file (a folder, a fifo, a socket,
    // a device: never opened in a way that could block), and when it cannot be read.
    bool CheckFileFamily(const std::string& pcFile);

    // The open device, lent (kNoPort when none): valid until the port is closed or replaced.
    PortHandle Handle() const { return port_.get(); }
    // The selected port: "" none, "AUTO" during the search, otherwise the path as given.
    const std::string& PortName() const { return portName_; }
    // The line speed in decimal digits.
    const std::string& Speed() const { return speed_; }
    // The version text with the ROM revision.
    const std::string& DeviceVersion() const { return deviceVersion_; }
    // The family code the last connect identified ("T1", "T2", or empty while unknown).
    const std::string& Family() const { return family_; }
    bool IsFamilyT2() const { return family_ == "T2"; }
    // The check the PC asks for when it receives (GetFile, ReceiveFileManual); a CRC falls back
    // to the sum when the calculator does not answer it.
    CheckMode ReceiveCheck() const { return receiveCheck_; }
    void SetReceiveCheck(CheckMode mode) { receiveCheck_ = mode; }
    // Whether copies in the 8-bit sum mode are checked against a fetch from the calculator (on
    // by default): two errors in one block can cancel out in the sum and pass unseen. A get in
    // the sum that needed blocks again fetches the object again (a third time when the two
    // differ, and keeps the copy two agree on). Every put that the calculator received in the
    // sum (the calculator picks the check of a put) fetches the stored variable back and
    // compares it; when it differs the file is sent once more and checked again, and a second
    // difference fails the put, saying that the variable on the calculator is damaged.
    bool Verify() const { return verify_; }
    void SetVerify(bool verify) { verify_ = verify; }

private:
    // Raises "Error (No device connected. ...)" when no port is open.
    void CheckConnected() const;
    // The letter, then its packet. A packet too long for the 2-byte length field is refused
    // before the letter goes out, so the calculator never waits for a packet that cannot come.
    void SendCommandPacket(char letter, const std::string& data);
    // Connect's "auto": tries every port of the machine until one has a calculator (its port
    // then stays open), and says so on the status line when none has.
    void AutoDetect();
    // A status report for the host: what is being done to subject, and the same as text.
    void ReportStatus(StatusKind kind, const std::string& subject, const std::string& text);
    // The step reported last is over.
    void ReportStatusEnd();
    // The callback of every transfer job's events; forwards the event to the status view.
    void OnTransferEvent(const TransferEvent& event);
    // Opens the selected port at the speed with the host's waiting panel up; on failure, why goes
    // to detail.
    void OpenSelectedPort(std::string& detail);
    // Runs one exchange with the line: a broken line (ConnectionError) marks the host
    // disconnected before the error goes on to the caller. Every byte the object itself moves
    // goes through one, and they never nest, so one broken line is reported once.
    template <class Exchange> auto OnLine(Exchange&& exchange) -> decltype(exchange()) {
        try {
            return exchange();
        } catch (const ConnectionError&) {
            host_.SetConnected(false);
            throw;
        }
    }
    // The framing of SendPacket and ReceivePacket, without the connected state.
    // startAnswers: a receiver's start byte acknowledges the frame too; returned (0 for ACK).
    char SendFrame(const std::string& frame, bool startAnswers = false);
    // askAgain: the command letter the reply answers, sent once more in place of the first NAK
    // when nothing at all came back (a lost letter); 0 refuses with NAK only.
    std::string ReceiveFrame(int timeoutMs, char askAgain = 0);
    // Has the calculator store its version, copies it and reads family and ROM revision; then
    // RemoveStaleTemporaries.
    void Identify();
    // Removes the temporary variables of the text exchanges that a lost line left in the current
    // directory: one command line, which does nothing where there are none.
    void RemoveStaleTemporaries();
    // The calculator's count of the entries of its current directory (nullopt when it could not
    // be had), through a temporary variable that is removed again; a leftover of an earlier
    // count is removed first.
    std::optional<std::size_t> CountEntries();
    // Has the calculator evaluate commandLine, which stores something in the variable name of
    // the current directory, copies that variable quietly (into a scratch folder named after
    // scratchTag) and removes it again, also after a failed copy. The file is empty when the
    // copy failed; a failure on the PC's side is in localFailure.
    struct TemporaryCopy {
        std::optional<std::string> file;
        std::string localFailure;
    };
    TemporaryCopy FetchTemporary(const std::string& commandLine, const std::string& name,
                                 const std::string& scratchTag);
    // The status view a transfer runs under.
    enum class StatusView { Shown, Quiet };
    // Runs job on a transfer thread under the status view and waits for its end; the job's
    // events keep flowing to the host until it has finished (after a Cancel too). A run that
    // lost the line marks the host disconnected.
    struct Ran {
        StatusEnd view;
        TransferOutcome outcome;
    };
    Ran RunJob(std::unique_ptr<BlockJob> job, const std::string& caption,
               StatusView view = StatusView::Shown);
    // A run as a copy's result: ok, cancelled, why it failed, the file's errno.
    static TransferResult ResultOf(const Ran& ran);
    TransferResult Receive(const std::string& calculatorName, const std::string& pcFile, int size,
                           bool sizeFromListing, StatusView view);
    // The check the PC asks for: the chosen one, or the sum once the calculator has let a CRC
    // request go unanswered on this connection (the fallback costs seconds each time).
    CheckMode CheckToAsk() const;
    // After a get whose line was noisy: fetches again until two copies agree (pcFile keeps the
    // agreed one) or fails.
    TransferResult VerifyGet(const std::string& calculatorName, const std::string& pcFile, int size,
                             bool sizeFromListing, TransferResult first);
    // After a put whose line was noisy: fetches the stored variable back and compares it.
    TransferResult VerifyPut(const std::string& name, const std::string& pcFile,
                             TransferResult sent, int retried);
    // One sending of pcFile as name, with what the calculator did with it.
    struct Sent {
        TransferResult result;
        CheckMode mode = kCheckByteSum;
        int retried = 0;
    };
    Sent SendOnce(const std::string& name, const std::string& pcFile);
    // After a put that failed once every block was acknowledged: whether the listing of the
    // current directory holds name with the size of pcFile's object.
    bool StoredWhole(const std::string& name, const std::string& pcFile);
    // The command letter and its packet, for a put: a start byte (NAK, 'C', 'D') in answer means
    // the calculator took the packet and its ACK was lost; returns that byte (0 after an ACK).
    char SendPutCommand(const std::string& name);
    // The channel of every job's events: OnTransferEvent, on the host's main thread.
    TransferEvents Events();

    // The family code, kept here and shown by the host.
    void SetFamily(const std::string& familyCode);

    ServerHost& host_;
    OwnedPort port_;
    std::string portName_;
    std::string speed_;
    std::string deviceVersion_;
    // The calculator's current directory as the last change of directory set it ("\" for the
    // root, as text), for the status reports of a listing.
    std::string currentDir_ = "\\";
    // What a fetch from the calculator reports itself as: a copy, or the copy of a check
    // (fetched again, or fetched back after a put).
    StatusKind fetchKind_ = StatusKind::Copying;
    class FetchReportedAs;
    std::string family_;
    CheckMode receiveCheck_ = kDefaultReceiveCheck;
    // The calculator on this connection did not answer a CRC request (forgotten at every
    // connect and open).
    bool crcUnanswered_ = false;
    bool verify_ = true;
    // What the last Receive saw: its check and how many blocks came again.
    CheckMode lastMode_ = kCheckByteSum;
    int lastRetried_ = 0;
};

// What the calculator's version file says: the family code ("T1", "T2", or what bytes 5 and 6
// hold) and the ROM revision. Never reads beyond the file.
struct IdentityText {
    std::string family;
    std::string revision;
};
IdentityText DecodeIdentity(const std::string& file);

// The first eight bytes of a PC file (fewer when it is shorter), read without ever blocking: a
// folder, fifo, socket or device is refused before a byte is read. Raises
// "Error (Unable to open file PATH CODE)" or "Error (Cannot read from file PATHCODE)" with the
// system's words as the detail.
std::string ReadFileHeader(const std::string& pcFile);

// "AUTO" for any spelling of auto; any other name unchanged (device paths are case-sensitive).
std::string NormalizePortName(const std::string& port);

// How long the line may fall silent inside a reply packet at speed baud before the read of the
// reply ends: well beyond the gaps that adapters, simulators and loaded machines put between the
// bytes of one reply, and short enough that a damaged length fails in seconds.
int ReplySilenceMs(int speed);

// The explanation of a failed connect on a port that opened but where no calculator answered
// the version request.
std::string NoAnswerDetail(const std::string& port, const std::string& speed);

// The speed text as a positive decimal number; raises KestrixError otherwise.
int ParseSpeed(const std::string& speed);

} // namespace kestrix
