// The put as a job of the port runner, for every front end: the window's Send to All, and
// kestrix-cli on one port and on several. The job decides what each file's result means (a
// step, a part that failed, the end of the port); its voice (PortVoice.h) says it.
#pragma once

#include "link/jobs/PortRunner.h"
#include "link/jobs/PortVoice.h"
#include "link/ops/Operations.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrix {

// Makes the voice a job speaks with on its port; called once per run, on the job's thread.
using VoiceOf = std::function<std::unique_ptr<PortVoice>(PortContext&)>;

// Puts each PC file into the calculator directory dirs, with what to do about a variable of
// the same name. Each file's turn is the port's current step. A file whose name the calculator
// cannot store under, a name kept because a listing that lacks entries may hide it (Keep), and
// a stored file the listing at the end does not confirm (TXModemServer::UnconfirmedPuts) each
// fail a part, naming it; a kept variable and a stored file are the voice's to say. A file of
// the other family that was declined, and the first copy that fails, end the job (the voice's
// Fail), unless that was the cancel. voiceOf: the voice; empty, the row's own (PortVoice).
PortJob PutFilesJob(std::vector<std::string> files, std::vector<std::string> dirs,
                    ExistingName existing, VoiceOf voiceOf = {});
// The same into the calculator directory dirPath (a TXPObject path; "\\" is HOME), replacing
// what exists, said in the row.
PortJob PutFilesJob(std::vector<std::string> files, std::string dirPath);

} // namespace kestrix
