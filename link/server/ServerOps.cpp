// The server operations that are plain command exchanges: directories, listing, free memory,
// delete and rename.
#include "link/server/XModemServer.h"

#include "link/server/Pause.h"

#include "objfile/ObjectInfo.h"

#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <chrono>
#include <thread>

namespace kestrix {

void TXModemServer::ChangeDir(const std::string& path) {
    CheckConnected();
    std::string p = path + "\\";
    while (p.find("\\\\") != std::string::npos)
        p = ReplaceAll(p, "\\\\", "\\");
    const std::string shown = CalcToText(p);
    // The subject names the directory without the separator the command line needs.
    const std::string dir = shown.size() > 1 ? shown.substr(0, shown.size() - 1) : shown;
    ReportStatus(StatusKind::OpeningDir, dir, "Change current dir to " + shown);
    const std::string line = "HOME " + ReplaceAll(p, "\\", " ");
    OnLine([&] { PurgeInput(port_.get()); });
    SendCommandPacket(kCmdEvaluate, line);
    currentDir_ = dir;
    ReportStatusEnd();
}

namespace {

// The calculator stores its count of a directory's entries in this variable; the PC copies it
// and removes it.
constexpr const char* kCountVariable = "$$$n";

// The calculator's command line that stores the count of the current directory's entries as a
// string: VARS lists their names, SIZE counts them and \x8DSTR (the calculator's arrow, then
// STR) makes the count a string, which reads the same on both families (one counts in reals,
// the other in integers). A leftover of an earlier count goes first, so that it is not counted.
std::string CountCommandLine() {
    const std::string name = std::string("'") + kCountVariable + "'";
    return name + " IFERR PURGE THEN DROP END VARS SIZE \x8DSTR " + name + " STO";
}

} // namespace

DirListing TXModemServer::ListDir(const std::string& path) {
    CheckConnected();
    ChangeDir(path);
    return ListCurrentDir();
}

DirListing TXModemServer::ListCurrentDir() {
    CheckConnected();
    ReportStatus(StatusKind::Listing, currentDir_, "Get list of files from device");
    SendCommand(kCmdList);
    Pause(kPauseBeforeReply);
    const std::string reply = ReceivePacket(2000);
    DirListing listing;
    listing.entries = ParseListing(reply, this);
    listing.completeness.shown = listing.entries.size();
    if (ListingMayBeCut(reply.size(), ListingBytes(listing.entries))) {
        const std::optional<std::size_t> count = CountEntries();
        // The count removed any leftover of an earlier one: it is gone from the calculator too.
        std::erase_if(listing.entries, [](const auto& e) { return e->Name == kCountVariable; });
        listing.completeness = CompareWithCount(listing.entries.size(), count);
    }
    ReportStatusEnd();
    return listing;
}

std::optional<std::size_t> TXModemServer::CountEntries() {
    ReportStatus(StatusKind::Counting, currentDir_, "Count files on device");
    const TemporaryCopy copy = FetchTemporary(CountCommandLine(), kCountVariable, "count");
    if (!copy.file)
        return std::nullopt;
    const auto text = DecodeStringObject(*copy.file);
    return text ? ParseEntryCount(*text) : std::nullopt;
}

std::string TXModemServer::GetFreeMemory() {
    SendCommand(kCmdMemory);
    Pause(kPauseBeforeReply);
    return ReceivePacket(2000);
}

void TXModemServer::Evaluate(const std::string& commandLine) {
    CheckConnected();
    SendCommandPacket(kCmdEvaluate, commandLine);
}

void TXModemServer::DeleteObject(const std::string& name) {
    CheckConnected();
    CheckQuotable(name, "delete");
    SendCommandPacket(kCmdEvaluate, "'" + name + "' IFERR PURGE THEN PGDIR END");
}

void TXModemServer::RenameObject(const std::string& oldName, const std::string& newName,
                                 bool isDirectory) {
    CheckConnected();
    // The calculator removes the old name before it stores the new one: a new name it cannot
    // store would leave the object in no variable at all.
    CheckQuotable(oldName, "rename");
    CheckNewName(oldName, newName);
    SendCommandPacket(kCmdEvaluate, "'" + oldName + "' DUP RCL SWAP " +
                                        (isDirectory ? "PGDIR" : "PURGE") + " '" + newName +
                                        "' STO ");
    Pause(kPauseAfterRename);
}

void TXModemServer::CreateDir(const std::string& name) {
    CheckConnected();
    CheckNewDirectoryName(name);
    SendCommandPacket(kCmdEvaluate, "'" + name + "' CRDIR");
}

} // namespace kestrix
