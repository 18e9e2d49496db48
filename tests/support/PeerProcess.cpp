#include "support/PeerProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"

extern char** environ;

namespace testsupport {

namespace {

// The program's path: as given when it names a folder, else the first executable
// match along PATH; empty when there is none.
std::string findProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* searchPath = std::getenv("PATH");
    std::string_view rest = searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

// This process's environment without AWS_CA_BUNDLE: Node's TLS would refuse to start
// with the machine's value.
std::vector<std::string> childEnvironment()
{
    static constexpr std::string_view DROPPED = "AWS_CA_BUNDLE=";
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with(DROPPED))
            env.emplace_back(text);
    }
    return env;
}

}  // namespace

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::startNode(const std::string& script, const std::vector<std::string>& args,
                            std::chrono::milliseconds timeout)
{
    std::vector<std::string> all{(peersDir() / script).string()};
    all.insert(all.end(), args.begin(), args.end());
    return start("node", all, timeout);
}

bool PeerProcess::start(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds timeout)
{
    stop();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;

    // Everything the child needs is built before fork: the process has threads, so the
    // child may only make async-signal-safe calls (no PATH search, no setenv/unsetenv).
    const std::string path = findProgram(program);
    if (path.empty()) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    std::vector<std::string> argvStore{program};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = childEnvironment();
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        dup2(fds[1], STDOUT_FILENO);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    m_pid = pid;
    m_stdout = fds[0];

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !isRunning())
            break;
        pollfd p{m_stdout, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100))) <= 0)
            continue;
        char c;
        const ssize_t n = read(m_stdout, &c, 1);
        if (n <= 0)
            break;
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        char* end = nullptr;
        const long port = std::strtol(line.c_str(), &end, 10);
        if (end != line.c_str() && port > 0 && port < 65536) {
            m_port = static_cast<int>(port);
            m_reader = std::thread([this] { readOutput(); });
            return true;
        }
        line.clear();  // not a port line; keep waiting
    }
    stop();
    return false;
}

void PeerProcess::readOutput()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(m_stdout, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        std::lock_guard lock(m_mutex);
        m_output.append(buffer, static_cast<size_t>(n));
    }
}

std::string PeerProcess::output() const
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

bool PeerProcess::isRunning() const
{
    if (m_pid <= 0)
        return false;
    int status;
    return waitpid(m_pid, &status, WNOHANG) == 0;
}

void PeerProcess::stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Give it a moment to close its sockets, then make sure.
        for (int i = 0; i < 50 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            usleep(20000);
        if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_stdout >= 0) {
        close(m_stdout);
        m_stdout = -1;
    }
    m_port = 0;
}

}  // namespace testsupport
