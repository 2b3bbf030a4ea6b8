#include "link/jobs/PortRunner.h"

#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>

namespace kestrix {

const char* PhaseWord(PortState::Phase phase) {
    switch (phase) {
    case PortState::Phase::Waiting:
        return "waiting";
    case PortState::Phase::Connecting:
        return "connecting";
    case PortState::Phase::Working:
        return "working";
    case PortState::Phase::Succeeded:
        return "ok";
    case PortState::Phase::Failed:
        return "failed";
    case PortState::Phase::Cancelled:
        return "cancelled";
    }
    // Reached only for a value outside the enumeration, since each named phase returns above.
    return "";
}

std::string OneLine(const std::string& text) {
    // The pair goes first so that "a\r\nb" becomes "a b"; replacing the characters singly would
    // leave two spaces.
    std::string out = ReplaceAll(text, "\r\n", " ");
    std::replace(out.begin(), out.end(), '\n', ' ');
    std::replace(out.begin(), out.end(), '\r', ' ');
    return out;
}

std::string PortFolderName(const std::string& port) {
    std::string name = port;
    // Trailing slashes are dropped first, or the search below would find the last one and leave an
    // empty name: "/dev/ttyUSB0/" gives "ttyUSB0".
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    for (char& c : name) {
        // Plain char may be signed, so bytes from 0x80 up could compare as negative; as unsigned
        // they fall under the 0x7F test, and each byte of a UTF-8 character becomes its own '_'.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
            c == '"' || c == '<' || c == '>' || c == '|')
            c = '_';
    }
    // Besides avoiding the two special directory names, this guarantees that name[0] exists below.
    if (name.empty() || name == "." || name == "..")
        name = "port";
    // A leading '-' could be read as an option by command line tools, and a leading '.' hides the
    // folder on Unix.
    if (name[0] == '-' || name[0] == '.')
        name[0] = '_';
    return name;
}

// Works in two passes: the first counts how often each short name occurs, the second picks the
// names in list order. For "/dev/a/tty0" and "/dev/b/tty0" the short name "tty0" counts 2, so they
// become "dev_a_tty0" and "dev_b_tty0". A short name that occurs once is kept unless an earlier
// port already took it.
std::vector<std::string> PortFolderNames(const std::vector<std::string>& ports) {
    std::vector<std::string> names;
    std::map<std::string, int> uses;
    for (const auto& port : ports)
        ++uses[PortFolderName(port)];
    for (const auto& port : ports) {
        std::string name = PortFolderName(port);
        if (uses[name] > 1) {
            std::string whole = port;
            while (!whole.empty() && whole.front() == '/')
                whole.erase(whole.begin());
            std::replace(whole.begin(), whole.end(), '/', '_');
            name = PortFolderName(whole);
        }
        // Still the same (a port given twice in other spellings): number it.
        for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
            name = PortFolderName(port) + "-" + std::to_string(n);
        names.push_back(name);
    }
    return names;
}

// ---- PortHost ---------------------------------------------------------------------------

PortHost::PortHost(PortRunner& runner, size_t index, bool acceptOtherFamily)
    : runner_(runner)
    , index_(index)
    , acceptOtherFamily_(acceptOtherFamily) {}

void PortHost::SetHomeCaption(const std::string& familyCode) {
    familyCode_ = familyCode;
    runner_.Update(index_, [&](PortState& s) { s.family = familyCode; });
}

// The question's text is ignored, so whatever is asked gets the same answer for the whole run.
bool PortHost::AskOkCancel(const std::string&, const std::string&) {
    return acceptOtherFamily_;
}

// Blocks the port's thread until UpdateStatus has seen ekFinished or the runner is cancelled. The
// flag and the start time are reset first, because one host serves several transfers in turn and a
// leftover flag would end the next wait at once.
StatusEnd PortHost::ExecuteStatus(const std::string&, bool) {
    transferOpen_ = true;
    transferFinished_ = false;
    transferStart_ = std::chrono::steady_clock::now();
    StatusEnd result = StatusEnd::Finished;
    queue_.WaitUntil([&] {
        // The finish is tested before the cancel, so a transfer that completed just as the cancel
        // came still counts as finished.
        if (transferFinished_)
            return true;
        if (runner_.Cancelled()) {
            result = StatusEnd::Cancelled;
            return true;
        }
        return false;
    });
    transferOpen_ = false;
    // Back to the idle values, so that no old percentage stays on show between files.
    runner_.Update(index_, [](PortState& s) {
        s.percent = -1;
        s.rate = 0;
    });
    return result;
}

void PortHost::UpdateStatus(const TransferEvent& event) {
    switch (event.Kind) {
    case EventKind::Finished:
        transferFinished_ = true;
        break;
    case EventKind::Progress: {
        if (event.Max <= 0)
            break;
        const int percent =
            static_cast<int>(std::min<long long>(event.Position, event.Max) * 100 / event.Max);
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - transferStart_)
                                 .count();
        const long long rate = ms > 0 ? event.Position * 1000 / ms : 0;
        runner_.Update(index_, [&](PortState& s) {
            s.percent = percent;
            s.rate = rate;
        });
        break;
    }
    default:
        break;
    }
}

// ---- PortContext ------------------------------------------------------------------------

void PortContext::PartFailed(const std::string& reason) {
    if (partFailures_++ == 0)
        firstPartFailure_ = reason;
    report_.PartFailed(reason);
}

namespace {

// A port of the runner: its steps go to its row, and the runner's Cancel stops it.
class RowReport : public PortReport {
public:
    RowReport(PortRunner& runner, size_t index)
        : runner_(runner)
        , index_(index) {}

    void CheckCancelled() override {
        if (runner_.Cancelled())
            throw JobCancelled();
    }
    void Begin(const std::string& what) override {
        runner_.Update(index_, [&](PortState& s) {
            s.current = what;
            s.percent = -1;
            s.rate = 0;
        });
    }
    void Step(const std::string& text) override {
        runner_.Update(
            index_,
            [&](PortState& s) {
                s.current.clear();
                s.message = text;
            },
            PortEvent::Kind::Step, text);
    }
    void PartFailed(const std::string& reason) override {
        runner_.Update(
            index_, [&](PortState& s) { s.current.clear(); }, PortEvent::Kind::Step,
            "failed: " + reason);
    }

private:
    PortRunner& runner_;
    size_t index_;
};

// The port's message after a job that ended without a throw: the first part that failed, and
// how many more did; "" when none did.
std::string PartFailureMessage(const PortContext& context) {
    if (context.PartFailures() == 0)
        return {};
    std::string message = context.FirstPartFailure();
    if (context.PartFailures() > 1)
        message += " (and " + std::to_string(context.PartFailures() - 1) + " more)";
    return message;
}

} // namespace

PortResult RunOnConnection(TXModemServer& server, const std::string& romRevision,
                           const PortJob& job, PortReport& report) {
    PortContext context(server, romRevision, report);
    PortResult result;
    result.version = server.DeviceVersion();
    result.romRevision = romRevision;
    result.state.port = server.PortName();
    result.state.family = server.Family();
    job(context);
    result.state.message = PartFailureMessage(context);
    result.state.phase =
        context.PartFailures() > 0 ? PortState::Phase::Failed : PortState::Phase::Succeeded;
    result.lines = std::move(context.lines);
    result.json = std::move(context.json);
    return result;
}

// ---- PortRunner -------------------------------------------------------------------------

PortRunner::PortRunner(std::vector<std::string> ports, PortRunnerOptions options, PortJob job,
                       Observer observer)
    : ports_(std::move(ports))
    , options_(std::move(options))
    , job_(std::move(job))
    , observer_(std::move(observer))
    , states_(ports_.size())
    , results_(ports_.size()) {
    for (size_t i = 0; i < ports_.size(); ++i)
        states_[i].port = ports_[i];
}

// Cancelling first keeps the wait short, and the join is required: destroying a std::thread that
// is still joinable terminates the program.
PortRunner::~PortRunner() {
    Cancel();
    Wait();
}

// Either source is enough. The outside flag is read through a pointer, so it must outlive the
// runner.
bool PortRunner::Cancelled() const {
    return cancelled_.load() || (options_.cancel && options_.cancel->load());
}

void PortRunner::Start() {
    if (started_)
        return;
    started_ = true;
    // Set before the first thread starts, because a port that ends quickly decrements it; with an
    // empty list it is 0 and Done() holds at once.
    running_ = static_cast<int>(ports_.size());
    threads_.reserve(ports_.size());
    for (size_t i = 0; i < ports_.size(); ++i)
        threads_.emplace_back([this, i] { RunPort(i); });
}

void PortRunner::Wait() {
    for (auto& t : threads_)
        if (t.joinable())
            t.join();
}

size_t PortRunner::Succeeded() const {
    return static_cast<size_t>(std::count_if(results_.begin(), results_.end(), [](const auto& r) {
        return r.state.phase == PortState::Phase::Succeeded;
    }));
}

// The observer runs with mutex_ held, which keeps its calls one at a time, but the mutex is not
// recursive: an observer that calls Update or State would deadlock. The same goes for the change
// function.
void PortRunner::Update(size_t index, const std::function<void(PortState&)>& change,
                        PortEvent::Kind kind, const std::string& text) {
    std::lock_guard lock(mutex_);
    PortState& state = states_[index];
    const PortState before = state;
    change(state);
    // A Changed event that alters nothing is dropped, so repeated progress reports with equal
    // percentage and rate don't flood the observer.
    if (kind == PortEvent::Kind::Changed && before.phase == state.phase &&
        before.family == state.family && before.current == state.current &&
        before.percent == state.percent && before.rate == state.rate &&
        before.message == state.message)
        return;
    if (observer_)
        observer_(PortEvent{kind, index, state, text});
}

PortState PortRunner::State(size_t index) {
    std::lock_guard lock(mutex_);
    return states_[index];
}

void PortRunner::RunPort(size_t index) {
    PortResult result;
    PortState::Phase phase = PortState::Phase::Failed;
    std::string message;
    {
        PortHost host(*this, index, options_.acceptOtherFamily);
        TXModemServer server(host);
        server.SetSpeed(options_.speed);
        server.SetReceiveCheck(options_.receiveCheck);
        server.SetVerify(options_.verify);
        RowReport report(*this, index);
        PortContext context(server, host.RomRevision(), report);
        try {
            context.CheckCancelled();
            Update(index, [](PortState& s) { s.phase = PortState::Phase::Connecting; });
            if (NormalizePortName(ports_[index]) == "AUTO")
                throw KestrixError("Error (" + std::string(kOpenFailedText) + ports_[index] + ")");
            try {
                server.Connect(ports_[index]);
            } catch (const KestrixError& e) {
                // The connect's message names the port only; say what went wrong there.
                throw KestrixError(std::string(e.what()) + ": " +
                                   (e.Detail().empty() ? "the calculator did not answer (is its "
                                                         "XModem server running?)"
                                                       : e.Detail()));
            }
            if (!server.IsOpen())
                throw KestrixError(kNoDeviceDetectedText);
            result.version = server.DeviceVersion();
            result.romRevision = host.RomRevision();
            Update(index, [](PortState& s) { s.phase = PortState::Phase::Working; });
            context.CheckCancelled();
            job_(context);
            message = PartFailureMessage(context);
            if (context.PartFailures() == 0)
                phase = PortState::Phase::Succeeded;
        } catch (const JobCancelled&) {
            phase = PortState::Phase::Cancelled;
            message = "cancelled";
        } catch (const std::exception& e) {
            // A transfer that failed because of the cancel is a cancelled port, not a fault.
            phase = Cancelled() ? PortState::Phase::Cancelled : PortState::Phase::Failed;
            // What failed first says most (a copy that broke before the line was found dead).
            message = phase == PortState::Phase::Cancelled ? "cancelled"
                      : context.PartFailures() > 0         ? context.FirstPartFailure()
                                                           : OneLine(e.what());
        }
        result.lines = std::move(context.lines);
        result.json = std::move(context.json);
    } // the connection closes its port here, before the port counts as ended
    // The port's last report comes after its result is stored and it no longer counts as
    // running, so that an observer that sees it may find Done().
    std::lock_guard lock(mutex_);
    PortState& s = states_[index];
    s.phase = phase;
    s.current.clear();
    s.percent = -1;
    s.rate = 0;
    if (phase != PortState::Phase::Succeeded || !message.empty())
        s.message = message;
    result.state = s;
    results_[index] = std::move(result);
    --running_;
    if (observer_)
        observer_(PortEvent{PortEvent::Kind::Changed, index, s, {}});
}

} // namespace kestrix
