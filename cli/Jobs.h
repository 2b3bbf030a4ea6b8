// The jobs of kestrix-cli's commands, the last column of the command table (CommandTable.h).
// A command that works on the calculator has one job, for one port and for several alike: the
// runner (link/jobs/PortRunner.h) runs it on every port of several, or once on the one port's
// connection (inside `kestrix-cli shell` the connection its commands share). What differs is
// only how it speaks (JobVoice.h): on one port it prints as it goes and asks on the terminal, on
// several each port has its row and its results are printed when all have ended.
// Each job gets the command's own words already checked against its row.
#pragma once

#include "CommandArgs.h"
#include "CommandLine.h"

#include "link/jobs/PortRunner.h"

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrix::cli {

class JobVoice;

// A command failed in a way already explained to the user; exit status 1.
class Failed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Each port's folder name under DEST or SRC, filled in before the ports start.
using PortFolders = std::map<std::string, std::string>;

// Where a command's job runs: on one port, or on one of several (folders names each port's
// folder, filled in before the job runs).
struct JobPlace {
    const PortFolders* folders = nullptr; // null on one port
    bool quiet = false;                   // --quiet
    bool OnePort() const { return folders == nullptr; }
};

// A command's job, made after every check that needs no calculator.
struct CommandJob {
    PortJob job;     // empty when nothing is left to do on the calculator
    int refused = 0; // parts refused before the calculator was called, said already
};

// Makes the command's job for the place. Throws, for a usage error, UsageError on one port and
// std::invalid_argument on several; for a bad local file or folder, Failed on one port and
// KestrixError on several.
using MakeJob = CommandJob (*)(const Args& args, const JobPlace& place);

// Runs a command that needs no runner (or no calculator); returns the exit status. Throws
// UsageError, Failed, KestrixError or a filesystem error, which the entry point reports.
using OnePortJob = int (*)(const Options& options, const Args& args);

// Runs the command's job on the one port the options name, on the connection a command gets
// (ConnectionLease); returns the exit status. Throws as a OnePortJob does, and CommandInterrupted.
int RunOnOnePort(const Options& options, const Args& args, MakeJob makeJob);

namespace jobs {
// A calculator path split into its directory and its last name; HOME alone has no name.
struct Entry {
    std::vector<std::string> dirs;
    std::string name;
};
std::optional<Entry> EntryOf(const std::string& operand);

CommandJob Info(const Args& a, const JobPlace& place);
CommandJob Ls(const Args& a, const JobPlace& place);
CommandJob Get(const Args& a, const JobPlace& place);
CommandJob Put(const Args& a, const JobPlace& place);
// get --text, put --text and put --string (TextJobs.cpp), which Get and Put hand over to.
CommandJob GetText(const Args& a, const JobPlace& place);
// The frame that get and get --text share on a port: the port's folder (DEST, or on several
// ports its folder under DEST), then one(operand, folder, walk) for each operand in turn; on
// one port a name that fails (KestrixError) is reported and the others go on, on several it
// ends the port; a lost line ends it always. Then the voice's GetEnded.
using GetOneOperand =
    std::function<void(const std::string& operand, const std::string& folder, TWalkGuard& walk)>;
void GetEach(PortContext& c, JobVoice& voice, const Args& a, const JobPlace& place,
             const std::string& dest, const GetOneOperand& one);
// Where get's -o sends the files (DEST, "" for here on one port, "." by default on several),
// checked against the operands and the ports: raises UsageError or invalid_argument.
std::string GetDestination(const Args& a, const JobPlace& place);
CommandJob PutText(const Args& a, const JobPlace& place);
CommandJob Rm(const Args& a, const JobPlace& place);
CommandJob Mv(const Args& a, const JobPlace& place);
CommandJob Backup(const Args& a, const JobPlace& place);
CommandJob Restore(const Args& a, const JobPlace& place);
CommandJob Cat(const Args& a, const JobPlace& place);
} // namespace jobs

namespace one {
int Ports(const Options& o, const Args& a);
int Send(const Options& o, const Args& a);
int Receive(const Options& o, const Args& a);
int Capture(const Options& o, const Args& a);
int Fix(const Options& o, const Args& a);
int Show(const Options& o, const Args& a);
int Thumbnail(const Options& o, const Args& a);
int Version(const Options& o, const Args& a);
int Help(const Options& o, const Args& a);
int Shell(const Options& o, const Args& a); // Shell.h
} // namespace one

} // namespace kestrix::cli
