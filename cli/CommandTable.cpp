/*
 * Finds a command by name in a fixed table and checks its words against its row. ParseCommandArgs
 * turns the row's options into the two name sets it hands to ParseArgs, puts aliases back under
 * their main names and then counts the operands. The caller says whether several ports are used,
 * since some options are accepted only then. The row also carries the job, which the caller runs
 * with the checked Args.
 */
#include "CommandTable.h"

namespace kestrix::cli {
namespace {

// The flags shared by several rows.
const CommandOption kJson{"--json"};
const CommandOption kJsonOnManyPorts{"--json", nullptr, false, true};
const CommandOption kNoClobber{"-n", "--no-clobber"};

// Built on the first call and kept for the program's length, so the pointers FindCommand hands out
// stay valid. A ManyPorts row needs a job, because the multi-port run is given job alone. On one
// port job is taken first and onePort is called otherwise, so a row must have one of them.
const std::vector<Command>& Table() {
    // clang-format off
    static const std::vector<Command> table = {
        {"ports",   {kJson, {"--watch"}},            {0, 0, "ports takes no operands"},
         Reach::Local, one::Ports},
        {"info",    {kJson},                         {0, 0, "info takes no operands"},
         Reach::ManyPorts, nullptr, jobs::Info},
        {"ls",      {{"-l"}, {"-R"}, kJson},         {0, 1, "ls takes at most one directory"},
         Reach::ManyPorts, nullptr, jobs::Ls},
        {"get",     {kNoClobber, {"-o", nullptr, true}, {"--text"}, kJsonOnManyPorts},
                                                     {1, SIZE_MAX, "get needs at least one NAME"},
         Reach::ManyPorts, nullptr, jobs::Get},
        {"put",     {kNoClobber, {"--to", nullptr, true}, {"--text"}, {"--string"},
                     {"--name", nullptr, true}, kJsonOnManyPorts},
                                                     {1, SIZE_MAX, "put needs at least one FILE"},
         Reach::ManyPorts, nullptr, jobs::Put},
        {"rm",      {kJsonOnManyPorts},              {1, SIZE_MAX, "rm needs at least one NAME"},
         Reach::ManyPorts, nullptr, jobs::Rm},
        {"mv",      {{"--force", "-f"}},             {2, 2, "mv needs OLD and NEW"},
         Reach::OnePort, nullptr, jobs::Mv},
        {"backup",  {kJsonOnManyPorts},              {1, 1, "backup needs DEST"},
         Reach::ManyPorts, nullptr, jobs::Backup},
        {"restore", {kJsonOnManyPorts},              {1, 1, "restore needs SRC"},
         Reach::ManyPorts, nullptr, jobs::Restore},
        {"send",    {},                              {1, 1, "send needs one FILE"},
         Reach::OnePort, one::Send},
        {"receive", {kNoClobber, {"--raw"}},         {1, 1, "receive needs one FILE"},
         Reach::OnePort, one::Receive},
        {"capture", {{"-o", nullptr, true}},         {0, 0, "capture takes no operands (use -o FILE)"},
         Reach::OnePort, one::Capture},
        {"fix",     {{"-o", nullptr, true}},         {1, 1, "fix needs one FILE"},
         Reach::Local, one::Fix},
        {"show",    {kJson, {"--full"}, {"--png", nullptr, true}, {"--scale", nullptr, true}},
                                                     {1, SIZE_MAX, "show needs at least one FILE"},
         Reach::Local, one::Show},
        {"cat",     {kJson, {"--full"}},             {1, 1, "cat needs one NAME"},
         Reach::OnePort, nullptr, jobs::Cat},
        {"thumbnail", {},                            {3, 3, "thumbnail needs IN, OUT and SIZE"},
         Reach::Local, one::Thumbnail},
        {"shell",   {{"-f", nullptr, true}, {"--keep-going"}},
                                                     {0, 0, "shell takes no operands (use -f SCRIPT)"},
         Reach::OnePort, one::Shell},
        {"version", {}, {}, Reach::Local, one::Version, nullptr, true},
        {"help",    {}, {0, 1, "help takes at most one COMMAND"}, Reach::Local, one::Help},
    };
    // clang-format on
    return table;
}

} // namespace

const Command* FindCommand(const std::string& name) {
    for (const auto& command : Table())
        if (name == command.name)
            return &command;
    return nullptr;
}

Args ParseCommandArgs(const Command& command, const std::vector<std::string>& args,
                      bool manyPorts) {
    // Returned before the operand check: the version row has no message for a wrong count.
    if (command.takesAnything)
        return {};
    std::set<std::string> flags, valued;
    for (const auto& option : command.options) {
        // Left out of both sets, the name is not offered to ParseArgs: get has --json on several
        // ports but not on one.
        if (option.manyPortsOnly && !manyPorts)
            continue;
        auto& names = option.takesValue ? valued : flags;
        names.insert(option.name);
        if (option.alias)
            names.insert(option.alias);
    }
    Args a = ParseArgs(args, flags, valued);
    for (const auto& option : command.options) {
        if (!option.alias)
            continue;
        // A job can then test the main name alone: for get, -n arrives as --no-clobber.
        if (a.flags.erase(option.alias))
            a.flags.insert(option.name);
        // The value is copied before the erase, which makes the iterator invalid. An alias's value
        // replaces one given under the main name.
        if (auto value = a.values.find(option.alias); value != a.values.end()) {
            a.values[option.name] = value->second;
            a.values.erase(option.alias);
        }
    }
    // Both bounds are themselves allowed: mv has 2 and 2, so one operand or three throw its
    // message, while SIZE_MAX leaves get without a practical upper limit.
    if (a.operands.size() < command.operands.min || a.operands.size() > command.operands.max)
        throw UsageError(command.operands.wrong);
    return a;
}

} // namespace kestrix::cli
