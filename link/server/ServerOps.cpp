// The server operations that are plain command exchanges: directories, listing, free memory,
// delete and rename.
#include "link/server/XModemServer.h"

#include "link/server/Pause.h"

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
    ReportStatus("Change current dir to " + CalcToText(p));
    const std::string line = "HOME " + ReplaceAll(p, "\\", " ");
    OnLine([&] { PurgeInput(port_); });
    SendCommandPacket(kCmdEvaluate, line);
    ReportStatus("");
}

TItemList TXModemServer::ListDir(const std::string& path) {
    CheckConnected();
    ChangeDir(path);
    ReportStatus("Get list of files from device");
    SendCommand(kCmdList);
    Pause(kPauseBeforeReply);
    const std::string reply = ReceivePacket(2000);
    TItemList entries = ParseListing(reply, this);
    ReportStatus("");
    return entries;
}

std::string TXModemServer::GetFreeMemory() {
    SendCommand(kCmdMemory);
    Pause(kPauseBeforeReply);
    return ReceivePacket(2000);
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
