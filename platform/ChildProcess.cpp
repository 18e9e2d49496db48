/*
 * Spawns the program with posix_spawn, with its standard error redirected into a pipe. It reads
 * that pipe to end of file, then reaps the child. Reading everything before waiting keeps a child
 * that writes much error output from blocking on a full pipe. Failures before the spawn return
 * status 127 with started false, and lastNonBlankLine picks a message out of the collected text.
 */
#include "platform/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

constexpr int NOT_RUN_STATUS = 127;
constexpr int SIGNAL_STATUS_BASE = 128;

}  // namespace

ChildResult runChildProcess(const std::vector<std::string>& arguments)
{
    ChildResult result;
    result.status = NOT_RUN_STATUS;
    if (arguments.empty())
        return result;

    int pipeFDs[2];
    // Close-on-exec keeps both pipe ends out of the child. The dup2 action gives the child a fresh
    // standard error descriptor that does not carry the flag.
    if (::pipe2(pipeFDs, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFDs[1], STDERR_FILENO);

    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFDs[1]);
    if (spawned != 0) {
        ::close(pipeFDs[0]);
        return result;
    }
    result.started = true;

    char buffer[4096];
    for (;;) {
        // A read interrupted by a signal is retried. Any other error ends the reading the same way
        // end of file does.
        const ssize_t count = ::read(pipeFDs[0], buffer, sizeof buffer);
        if (count > 0)
            result.errorOutput.append(buffer, size_t(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFDs[0]);

    int waitStatus = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &waitStatus, 0);
    } while (waited < 0 && errno == EINTR);
    // A failed wait reports 127 although started stays true. A child killed by signal 9 gives 137.
    if (waited < 0)
        result.status = NOT_RUN_STATUS;
    else if (WIFEXITED(waitStatus))
        result.status = WEXITSTATUS(waitStatus);
    else if (WIFSIGNALED(waitStatus))
        result.status = SIGNAL_STATUS_BASE + WTERMSIG(waitStatus);
    return result;
}

std::string lastNonBlankLine(const std::string& text)
{
    size_t end = text.size();
    while (end > 0) {
        // Walks the lines backwards. For "a\n \nb\r\n", the empty tail after the last break is
        // skipped, and "b" is returned without its carriage return.
        const size_t start = text.rfind('\n', end - 1);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            return line;
        if (start == std::string::npos)
            break;
        end = start;
    }
    return {};
}

}  // namespace platform
