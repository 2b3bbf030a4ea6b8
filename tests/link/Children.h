// Child processes of a test that end with it. A test that crashes must not leave a simulator
// or a lock holder running: they hold the test's output pipe open, and CTest would wait for
// them until its time-out instead of reporting the crash.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrix::test {

// Called in a child right after fork(): the child is killed when parent, the process that
// forked it, ends (at once if it has ended already).
void DieWithParent(pid_t parent);

// Called in a child after fork(): runs the program argv[0] with the arguments argv, in the
// environment env ("NAME=value" entries) or, when env is null, in the parent's. Exits with
// status 127 when the program cannot be started.
[[noreturn]] void Exec(const std::vector<std::string>& argv,
                       const std::vector<std::string>* env = nullptr);

// A child process that only waits until the test ends: a lock holder with a real pid.
class Sleeper {
public:
    Sleeper();
    ~Sleeper();
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    pid_t Pid() const { return pid_; }
    // Ends the child now; its pid then belongs to no process.
    void Stop();

private:
    pid_t pid_ = -1;
};

} // namespace kestrix::test
