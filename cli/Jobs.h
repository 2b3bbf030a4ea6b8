// The jobs of kestrix-cli's commands, the last column of the command table (CommandTable.h).
// A command that runs on several calculators has two: one:: connects to one port and prints as
// it goes; many:: makes the job that the multi-port runner (MultiPort.h) runs on every port.
// Both get the command's own words already checked against its row.
#pragma once

#include "CommandArgs.h"
#include "CommandLine.h"

#include "link/jobs/PortRunner.h"

#include <map>
#include <stdexcept>
#include <string>

namespace kestrix::cli {

// A command failed in a way already explained to the user; exit status 1.
class Failed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Each port's folder name under DEST or SRC, filled in before the ports start.
using PortFolders = std::map<std::string, std::string>;

// Runs the command on one calculator (or on none); returns the exit status. Throws UsageError,
// Failed, KestrixError or a filesystem error, which the entry point reports.
using OnePortJob = int (*)(const Options& options, const Args& args);

// The job for several calculators, after every check that needs no calculator. Throws
// std::invalid_argument for a usage error and KestrixError for a bad local file or folder.
// folders is filled in before the job runs.
using ManyPortJob = PortJob (*)(const Args& args, const PortFolders& folders);

namespace one {
int Ports(const Options& o, const Args& a);
int Info(const Options& o, const Args& a);
int Ls(const Options& o, const Args& a);
int Get(const Options& o, const Args& a);
int Put(const Options& o, const Args& a);
int Rm(const Options& o, const Args& a);
int Mv(const Options& o, const Args& a);
int Backup(const Options& o, const Args& a);
int Restore(const Options& o, const Args& a);
int Send(const Options& o, const Args& a);
int Receive(const Options& o, const Args& a);
int Capture(const Options& o, const Args& a);
int Fix(const Options& o, const Args& a);
int Show(const Options& o, const Args& a);
int Version(const Options& o, const Args& a);
int Help(const Options& o, const Args& a);
int Shell(const Options& o, const Args& a); // Shell.h
} // namespace one

namespace many {
PortJob Info(const Args& a, const PortFolders& folders);
PortJob Ls(const Args& a, const PortFolders& folders);
PortJob Get(const Args& a, const PortFolders& folders);
PortJob Put(const Args& a, const PortFolders& folders);
PortJob Rm(const Args& a, const PortFolders& folders);
PortJob Backup(const Args& a, const PortFolders& folders);
PortJob Restore(const Args& a, const PortFolders& folders);
} // namespace many

} // namespace kestrix::cli
