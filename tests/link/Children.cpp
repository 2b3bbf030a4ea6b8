/*
 * Ties child processes to the life of the test that forks them. Sleeper's constructor forks, and
 * the child calls DieWithParent before it pauses, so it ends by Stop or with its parent.
 */
#include "Children.h"

#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrix::test {

void DieWithParent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before prctl took effect; no signal would then come, but getppid()
    // already differs.
    if (::getppid() != parent)
        ::_exit(1);
}

void Exec(const std::vector<std::string>& argv, const std::vector<std::string>* env) {
    std::vector<std::string> args = argv, vars = env ? *env : std::vector<std::string>{};
    // These pointers refer to the strings in args and vars, which must stay unchanged until the
    // exec call.
    std::vector<char*> a, e;
    for (auto& s : args)
        a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : vars)
        e.push_back(s.data());
    e.push_back(nullptr);
    if (env)
        ::execve(a[0], a.data(), e.data());
    else
        ::execv(a[0], a.data());
    ::_exit(127);
}

Sleeper::Sleeper() {
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        DieWithParent(parent);
        ::pause();
        ::_exit(0);
    }
}

Sleeper::~Sleeper() {
    Stop();
}

void Sleeper::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Makes a second Stop, such as the destructor's, do nothing.
        pid_ = -1;
    }
}

} // namespace kestrix::test
