/*
 * Runs the master side of a pseudo-terminal, published under a symlink, and can make it behave
 * like a serial line of a given speed with noise. Pump does the waiting for input: it polls the
 * master and the control descriptor, and the read calls loop around it until their data or
 * deadline arrives. With a baud rate set, bytes from the master queue in inLine_ and move to
 * input_ as their arrival times pass; without one they go to input_ directly. Write paces its own
 * output and does not pump, so input waits in the master meanwhile. A nonzero stopSignal ends Pump
 * and Write with StopRequested.
 */
#include "sim/Pty.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qvsim {

// Tested by Pump before and after its wait and by Write before each chunk; neither resets it.
volatile int Pty::stopSignal = 0;

namespace {

using Clock = std::chrono::steady_clock;

void MakeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
    cfmakeraw(&t);
    // A read returns as soon as one byte is there, with no timer between bytes.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        throw std::runtime_error(std::string("tcsetattr: ") + std::strerror(errno));
}

// Rounds down to whole milliseconds, so less than 1 ms left already counts as 0, as does a
// deadline that has passed.
int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

Pty::~Pty() {
    Close();
}

std::string Pty::Open(const std::string& link) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        throw std::runtime_error(std::string("posix_openpt: ") + std::strerror(errno));
    // The slave cannot be opened before it has been granted and unlocked, so this has to come
    // before the open below.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error(std::string("grantpt/unlockpt: ") + std::strerror(errno));
    const char* name = ptsname(master_);
    if (!name)
        throw std::runtime_error("ptsname failed");
    const std::string slave = name;
    MakeRaw(master_);
    // Set the slave raw once; the settings stay with the pty while the master lives.
    const int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (s < 0)
        throw std::runtime_error("cannot open " + slave + ": " + std::strerror(errno));
    MakeRaw(s);
    ::close(s);
    // ReadMaster reads until nothing is left and relies on EAGAIN to stop; with a blocking master
    // its last read would hang.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    // Replace a stale link from an earlier run, but never a real file.
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone is still found and replaced.
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            throw std::runtime_error(link + " exists and is not a symlink; not replacing it");
        ::unlink(link.c_str());
    }
    if (::symlink(slave.c_str(), link.c_str()) != 0)
        throw std::runtime_error("cannot create link " + link + ": " + std::strerror(errno));
    // Set only once the symlink exists, so that Close never removes a path this object did not
    // create.
    link_ = link;
    return slave;
}

// May be called repeatedly, since both members are reset; the destructor relies on this after an
// explicit Close.
void Pty::Close() {
    if (master_ >= 0) {
        ioctl(master_, TIOCNXCL);
        ::close(master_);
        master_ = -1;
    }
    if (!link_.empty()) {
        ::unlink(link_.c_str());
        link_.clear();
    }
}

void Pty::SetBaud(long baud) {
    baud_ = baud;
    // A byte lasts 87 us at 115200 baud; the default timer slack of 50 us on every wait would
    // add a noticeable share to each turn of the protocol.
    if (baud_ > 0)
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void Pty::SetNoise(double p, std::uint64_t seed) {
    // Noise has its own generator, reseeded here, so the same seed and the same traffic give the
    // same flips.
    noise_ = p;
    noiseRandom_.seed(seed ^ 0x6e6f697365ULL);
}

// Each byte is hit with probability noise_, and a hit flips exactly one of its bits. ReadMaster
// applies this to input and Write to output, so both directions suffer.
void Pty::AddNoise(char* bytes, std::size_t n) {
    if (noise_ <= 0)
        return;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> bit(0, 7);
    for (std::size_t k = 0; k < n; ++k)
        if (chance(noiseRandom_) < noise_)
            bytes[k] = static_cast<char>(bytes[k] ^ (1 << bit(noiseRandom_)));
}

// Counts ten bit times per byte: at 9600 baud that is 1,041,666 ns. It divides by baud_, so it
// must not be called while the rate is 0.
Pty::Clock::duration Pty::ByteTime() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL) /
                                                       baud_);
}

void Pty::ReleaseArrived() {
    if (inLine_.empty())
        return;
    const auto now = Clock::now();
    // nextArrival_ belongs to the front byte of inLine_. Stepping it by one byte time per released
    // byte, rather than restarting from now, keeps a late call from slowing the simulated line.
    while (!inLine_.empty() && nextArrival_ <= now) {
        input_.push_back(inLine_.front());
        inLine_.pop_front();
        nextArrival_ += ByteTime();
    }
}

std::size_t Pty::ReadMaster() {
    char buf[4096];
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            SetSlaveAbsent(false);
            AddNoise(buf, static_cast<std::size_t>(n));
            if (baud_ > 0) {
                // The PC's driver hands the bytes over at once; the line delivers them one
                // byte time after another, starting now or when the line is free again.
                const auto begin = std::max(Clock::now(), lineFree_);
                if (inLine_.empty())
                    nextArrival_ = begin + ByteTime();
                // Marks when the last of these bytes has crossed. At 9600 baud, 96 bytes keep the
                // line busy for 100 ms, and a batch read meanwhile starts after them. nextArrival_
                // is left alone while bytes are queued, because it still belongs to the first of
                // them.
                lineFree_ = begin + ByteTime() * n;
                inLine_.insert(inLine_.end(), buf, buf + n);
            } else {
                input_.insert(input_.end(), buf, buf + n);
            }
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN means that the slave is open but has nothing to say, so it counts as present.
        if (n < 0 && errno == EAGAIN)
            SetSlaveAbsent(false);
        else
            SetSlaveAbsent(true); // EIO or end: no slave open right now
        return total;
    }
}

void Pty::SetSlaveAbsent(bool absent) {
    // Only the change from present to absent calls onClosed_; repeated reports of an absent slave
    // do not. The state is stored first, so the callback already sees the new one.
    const bool closed = absent && !slaveAbsent_;
    slaveAbsent_ = absent;
    if (closed && onClosed_)
        onClosed_();
}

void Pty::ReadControl() {
    char buf[512];
    const ssize_t n = ::read(controlFd_, buf, sizeof buf);
    if (n <= 0) {
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            controlEof_ = true;
            // A last line without a newline is still delivered when the input ends.
            if (!controlPartial_.empty())
                controlLines_.push_back(std::exchange(controlPartial_, {}));
        }
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == '\n') {
            if (!controlPartial_.empty() && controlPartial_.back() == '\r')
                controlPartial_.pop_back();
            controlLines_.push_back(std::exchange(controlPartial_, {}));
        } else {
            controlPartial_.push_back(buf[i]);
        }
    }
}

// Performs one wait of at most timeoutMs and collects what came. It may return early with nothing,
// so callers loop on their own deadline.
void Pty::Pump(int timeoutMs) {
    if (stopSignal)
        throw StopRequested{};
    pollfd fds[2];
    int count = 0;
    int masterAt = -1;
    int controlAt = -1;
    if (!slaveAbsent_) {
        fds[count] = {master_, POLLIN, 0};
        masterAt = count++;
    }
    if (controlFd_ >= 0 && !controlEof_) {
        fds[count] = {controlFd_, POLLIN, 0};
        controlAt = count++;
    }
    // Without a slave, poll on the master reports a hang-up at once; look again every 20 ms.
    // Bytes still crossing the line wake the wait when the next one arrives (to the microsecond:
    // a millisecond is a dozen bytes at 115200 baud).
    auto wait = std::chrono::duration_cast<Clock::duration>(
        std::chrono::milliseconds(slaveAbsent_ ? std::min(timeoutMs, 20) : timeoutMs));
    const std::size_t waiting = input_.size();
    ReleaseArrived();
    if (input_.size() > waiting)
        wait = Clock::duration::zero(); // new input already: only look, do not wait
    else if (!inLine_.empty()) {
        // Sleeps until the last wanted byte is due instead of waking for each one. With 131 bytes
        // wanted and 40 on the line, last is 39 and the wait ends 39 byte times after the next
        // arrival. wanted_ must be at least 1, or the subtraction wraps around; Read keeps to
        // this.
        const auto last = std::min(wanted_, inLine_.size()) - 1;
        const auto due = nextArrival_ + ByteTime() * static_cast<Clock::rep>(last);
        wait = std::max(Clock::duration::zero(), std::min(wait, due - Clock::now()));
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    const timespec ts{static_cast<time_t>(ns / 1'000'000'000),
                      static_cast<long>(ns % 1'000'000'000)};
    const int ready = ::ppoll(fds, static_cast<nfds_t>(count), &ts, nullptr);
    if (ready < 0) {
        ReleaseArrived();
        if (stopSignal)
            throw StopRequested{};
        return;
    }
    if (controlAt >= 0 && fds[controlAt].revents)
        ReadControl();
    const bool hangUp = masterAt >= 0 && (fds[masterAt].revents & (POLLHUP | POLLERR));
    // An absent slave is not polled, so the read itself is the test for whether one has been
    // opened again.
    if (slaveAbsent_ || (masterAt >= 0 && fds[masterAt].revents)) {
        // Bytes written before a hang-up can still be read, so the slave counts as gone only when
        // none were left.
        if (ReadMaster() == 0 && hangUp)
            SetSlaveAbsent(true);
    }
    ReleaseArrived();
    if (stopSignal)
        throw StopRequested{};
}

bool Pty::Wait(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!input_.empty() || !controlLines_.empty())
            return true;
        const int left = RemainingMs(deadline);
        if (left == 0) {
            // A last look without waiting, so that a timeout of 0 still notices input that is
            // ready.
            Pump(0);
            return !input_.empty() || !controlLines_.empty();
        }
        Pump(left);
    }
}

std::optional<unsigned char> Pty::ReadByte(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (input_.empty()) {
        const int left = RemainingMs(deadline);
        // Pumps before testing for the timeout, so that even a timeout of 0 checks the line once.
        Pump(left);
        if (left == 0 && input_.empty())
            return std::nullopt;
    }
    const auto byte = static_cast<unsigned char>(input_.front());
    input_.pop_front();
    return byte;
}

// The timeout restarts for each byte, so the whole read can take up to n times as long. On a
// timeout it returns the bytes it has, and callers must compare the size.
std::string Pty::Read(std::size_t n, int byteTimeoutMs) {
    std::string out;
    while (out.size() < n) {
        wanted_ = n - out.size();
        auto byte = ReadByte(byteTimeoutMs);
        wanted_ = 1;
        if (!byte)
            break;
        out.push_back(static_cast<char>(*byte));
        // Takes bytes that have already arrived without another Pump.
        while (out.size() < n && !input_.empty()) {
            out.push_back(input_.front());
            input_.pop_front();
        }
    }
    return out;
}

void Pty::Drain(int quietMs, int maxMs) {
    const auto limit = Clock::now() + std::chrono::milliseconds(maxMs);
    while (Clock::now() < limit) {
        input_.clear();
        // Any input restarts the quiet period: with quietMs = 100 and a byte after 80 ms, the
        // drain lasts until 180 ms. Bytes still crossing the simulated line count as input when
        // they arrive. maxMs ends the drain even if the line never falls quiet.
        const auto quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
        while (input_.empty() && Clock::now() < quietUntil)
            Pump(RemainingMs(quietUntil));
        if (input_.empty())
            return;
    }
    input_.clear();
}

std::string Pty::TakeControlLine() {
    // Requires a waiting line, since front() on an empty queue is undefined. A true result from
    // Wait is not enough, because it may refer to input bytes alone.
    std::string line = std::move(controlLines_.front());
    controlLines_.pop_front();
    return line;
}

void Pty::Write(std::string_view clean) {
    std::string noisy(clean);
    AddNoise(noisy.data(), noisy.size());
    const std::string_view bytes = noisy;
    const auto start = Clock::now();
    // At N baud a byte takes 10 / N seconds; write in slices of about 5 ms.
    const std::size_t slice =
        baud_ > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(baud_ / 2000)) : bytes.size();
    std::size_t sent = 0;
    // Five seconds without progress end the write silently, and the remaining bytes are dropped.
    // Each successful write starts the period anew.
    auto giveUp = Clock::now() + std::chrono::seconds(5);
    while (sent < bytes.size()) {
        if (stopSignal)
            throw StopRequested{};
        // At 9600 baud a slice is 9600 / 2000 = 4 bytes, at 115200 it is 57; below 2000 baud it
        // stays at one byte. Due times are reckoned from start, so late wake-ups do not add up.
        const std::size_t chunk = std::min(slice, bytes.size() - sent);
        if (baud_ > 0) {
            // A slice goes out when its last byte has crossed the line, so that the PC never
            // holds a byte (and never answers a block) before a real line would allow.
            const auto due =
                start + std::chrono::microseconds(static_cast<long long>(sent + chunk) *
                                                  10'000'000LL / baud_);
            std::this_thread::sleep_until(due);
        }
        const ssize_t n = ::write(master_, bytes.data() + sent, chunk);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            giveUp = Clock::now() + std::chrono::seconds(5);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (Clock::now() > giveUp)
            return;
        if (n < 0 && errno == EAGAIN) {
            pollfd fd{master_, POLLOUT, 0};
            ::poll(&fd, 1, 20);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Make sure the bytes have left for the slave before anyone times an answer.
    if (baud_ > 0) {
        const auto due =
            start + std::chrono::microseconds(static_cast<long long>(sent) * 10'000'000LL / baud_);
        std::this_thread::sleep_until(due);
    }
}

} // namespace qvsim
