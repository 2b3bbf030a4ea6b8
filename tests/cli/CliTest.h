// What the kestrix-cli tests share: private settings and work folders, runs of the tool against
// simulated calculators, and the files a run leaves behind.
#pragma once

#include "CliRun.h"
#include "Qvsim.h"
#include "SmallFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kestrix::test {

// Runs the tool against simulators with private settings; the simulators are its only ports.
class CliTest : public testing::Test {
protected:
    // One --port per simulator before args (none when namePorts is false).
    CliResult Run(std::vector<std::string> args, const std::vector<const Qvsim*>& sims,
                  bool namePorts = true);
    CliResult Run(std::vector<std::string> args, const Qvsim& sim);
    // The same, returning at once; WaitCli collects the result.
    RunningCli Start(std::vector<std::string> args, const std::vector<const Qvsim*>& sims);
    RunningCli Start(std::vector<std::string> args, const Qvsim& sim);

    TempFolder config;
    TempFolder work;
    std::vector<std::string> env; // "NAME=value" entries added to the tool's environment
};

} // namespace kestrix::test
