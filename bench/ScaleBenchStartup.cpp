// The start-up figure: the built program (QUILLMERE_PROGRAM) started under a private Xvfb
// with trayer as the tray and a private session bus, over a saved state of 20 S3-compatible
// accounts at 127.0.0.1 and a cached initialization file, so it goes straight to its tray
// icon. Timed from the exec until a window of the program is viewable inside the tray's
// window, watched through an X connection of this process; without trayer, until its
// account window is viewable on the root. Each start ends with SIGTERM, which saves.
#include "bench/ScaleBenchStartup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "account/AccountRecords.h"
#include "account/AmazonS3CompatibleAccount.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/UT.h"
#include "vellumcrate/InitializeInfo.h"

// The inherited environment, which Child::start copies and then edits for each child it runs.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifdef QUILLMERE_PROGRAM
// The path of the built program comes from the build; when it is not defined, runStarts reports
// that and returns 1 before anything is started.
const char* const PROGRAM = QUILLMERE_PROGRAM;
#else
const char* const PROGRAM = nullptr;
#endif
// The number of accounts writeSavedState saves, named "startup 1" up to "startup 20".
constexpr int ACCOUNTS = 20;
// Nothing listens there: a request the program makes at start fails at once, locally.
const char* const NOWHERE = "http://127.0.0.1:9";

// Returns milliseconds as a fraction; for example, points 1.5 seconds apart give 1500.0.
double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Splits PATH at each ':' and tests each folder for an executable `tool`, falling back to
// "/usr/bin:/bin" when PATH is unset. The `<=` test lets the last folder, which has no colon after
// it, be checked: for "/a:/b" the loop tests "/a", then "/b", and stops when start reaches 6.
bool onPath(const std::string& tool)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (::access((folders.substr(start, end - start) + "/" + tool).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A child of this run: killed when the bench dies, ended with SIGTERM when destroyed.
class Child {
public:
    // A Child owns a process id and a pipe end, so it cannot be copied, and its destructor stops
    // the process.
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // `changes` set (or, when empty, remove) variables of this process's environment.
    // Standard output comes back through firstLine() when `keepOutput`, else goes to `log`
    // with standard error. False when the program could not be run.
    bool start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& changes,
               bool keepOutput, const std::string& log = "/dev/null")
    {
        // Builds the child's environment from this process's variables. Entries without '=' are
        // dropped, and the map keeps the variables sorted by name.
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const size_t equals = text.find('=');
            if (equals != std::string::npos)
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        // An empty value removes the variable, so no variable can be given an empty value through
        // `changes`; the caller uses this to drop WAYLAND_DISPLAY.
        for (const auto& [name, value] : changes)
            if (value.empty())
                variables.erase(name);
            else
                variables[name] = value;
        // `texts` and `args` must outlive the exec, because envp and argv point into their
        // buffers. Neither vector grows after the pointers are taken.
        std::vector<std::string> texts;
        for (const auto& [name, value] : variables)
            texts.push_back(name + "=" + value);
        std::vector<char*> envp, argv;
        for (auto& text : texts)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = arguments;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        // The failure pipe is close-on-exec, so a successful exec closes its write end and the
        // parent's read sees end of file; a failed exec writes errno into it instead.
        int output[2] = {-1, -1}, failure[2];
        if ((keepOutput && ::pipe(output) != 0) || ::pipe2(failure, O_CLOEXEC) != 0)
            return false;
        // The log is opened before the fork and is close-on-exec. The child keeps only its dup2
        // copies, because dup2 clears that flag on the new descriptor. If the open fails, the
        // child keeps this process's standard output and error.
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        // The parent's pid is taken before the fork, so the child can detect a parent that died
        // before the death signal was set.
        const pid_t parent = ::getpid();
        // The child runs this branch and never returns from it; the parent continues after it.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent already died before prctl ran, no signal will come, so the child exits
            // instead of running unsupervised.
            if (::getppid() != parent)
                ::_exit(127);
            if (keepOutput) {
                ::dup2(output[1], STDOUT_FILENO);
                ::close(output[0]);
                ::close(output[1]);
            }
            // Standard error always goes to the log when it opened. Standard output goes there
            // only when it is not piped back.
            if (logFd >= 0) {
                if (!keepOutput)
                    ::dup2(logFd, STDOUT_FILENO);
                ::dup2(logFd, STDERR_FILENO);
            }
            ::execvpe(argv[0], argv.data(), envp.data());
            // execvpe returns only on failure, so errno is sent to the parent before the child
            // exits with 127.
            const int error = errno;
            [[maybe_unused]] const auto written = ::write(failure[1], &error, sizeof error);
            ::_exit(127);
        }
        // The parent closes its copy of the output pipe's write end, so firstLine sees end of file
        // once the child closes its end.
        if (logFd >= 0)
            ::close(logFd);
        if (keepOutput) {
            ::close(output[1]);
            m_out = output[0];
        }
        ::close(failure[1]);
        // The pipe closes at the exec, or carries the exec's error.
        int error = 0;
        // Blocks until the exec succeeds or fails, so the time taken just after it is the moment
        // the program began, which the start-up figure measures from.
        const auto got = ::read(failure[0], &error, sizeof error);
        m_execAt = Clock::now();
        ::close(failure[0]);
        // `m_pid < 0` covers a failed fork, and `got > 0` covers an error reported through the
        // failure pipe.
        if (m_pid < 0 || got > 0) {
            std::cerr << "could not run " << arguments[0] << ": " << std::strerror(error) << "\n";
            m_pid = -1;
            return false;
        }
        return true;
    }

    // Reads one byte at a time, so nothing after the first newline is taken from the pipe. It
    // blocks until that newline arrives, returns the line without it, and returns an empty string
    // at end of file or when no pipe was kept.
    std::string firstLine()
    {
        std::string line;
        char c = 0;
        while (m_out >= 0 && ::read(m_out, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    pid_t pid() const { return m_pid; }
    Clock::time_point execAt() const { return m_execAt; }

    // A waitpid result of 0 means the child is still alive. Any other result means it was reaped
    // or cannot be waited for, so the id is cleared and stop() never signals a reused pid.
    bool running()
    {
        if (m_pid <= 0)
            return false;
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0)
            return true;
        m_pid = -1;
        return false;
    }

    // SIGTERM, then a blocking wait. For the program this is the ending that saves its state
    // before the next start.
    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_out >= 0)
            ::close(m_out);
        m_out = -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    Clock::time_point m_execAt;
};

// This process's own connection to the display, to look at other clients' windows.
class Display {
public:
    // When the connection fails, m_root stays XCB_NONE, which isOpen() reports. The destructor
    // still disconnects, since xcb_connect returns a connection object even on error.
    explicit Display(const std::string& name) : m_connection(xcb_connect(name.c_str(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Atoms are interned without the only-if-exists flag, so the tray atom is valid before any
        // tray manager has started.
        m_pidAtom = atom("_NET_WM_PID");
        m_trayAtom = atom("_NET_SYSTEM_TRAY_S0");
    }
    ~Display() { xcb_disconnect(m_connection); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool isOpen() const { return m_root != XCB_NONE; }

    // Whether a tray manager owns the tray selection of screen 0.
    bool hasTray()
    {
        // Asks which client owns the tray selection. runStarts polls this to learn when trayer has
        // taken the tray.
        auto* reply = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_trayAtom),
                                                    nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        free(reply);
        return owned;
    }

    // Whether a viewable window of the process `pid` is inside another client's top-level
    // window (docked), or else is a top-level window itself.
    bool showsWindowOf(pid_t pid, bool docked)
    {
        // Only the root's direct children are scanned. A window without _NET_WM_PID yields 0,
        // which matches no real child pid.
        for (const xcb_window_t window : children(m_root)) {
            const bool own = processOf(window) == uint32_t(pid);
            if (!docked && own && viewable(window))
                return true;
            if (docked && !own && containsViewable(window, pid))
                return true;
        }
        return false;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }

    // Returns an empty list when the query fails, for example when the window was destroyed
    // between listing and querying.
    std::vector<xcb_window_t> children(xcb_window_t window)
    {
        std::vector<xcb_window_t> windows;
        if (auto* reply = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr)) {
            const xcb_window_t* first = xcb_query_tree_children(reply);
            windows.assign(first, first + xcb_query_tree_children_length(reply));
            free(reply);
        }
        return windows;
    }

    // Reads _NET_WM_PID as one 32-bit CARDINAL. Any other length, or a missing property, gives 0.
    uint32_t processOf(xcb_window_t window)
    {
        uint32_t pid = 0;
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (reply && xcb_get_property_value_length(reply) == 4)
            std::memcpy(&pid, xcb_get_property_value(reply), 4);
        free(reply);
        return pid;
    }

    // XCB_MAP_STATE_VIEWABLE means the window and all its ancestors are mapped, so a window mapped
    // inside an unmapped panel does not count.
    bool viewable(xcb_window_t window)
    {
        auto* reply = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window),
                                                      nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return shown;
    }

    // Searches depth-first through all descendants of `window`, so an icon nested at any depth
    // inside the tray's window is found.
    bool containsViewable(xcb_window_t window, pid_t pid)
    {
        for (const xcb_window_t child : children(window))
            if ((processOf(child) == uint32_t(pid) && viewable(child)) || containsViewable(child, pid))
                return true;
        return false;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
    xcb_atom_t m_trayAtom = XCB_NONE;
};

// Polls every 500 µs and returns false only once the deadline has passed with `done` still false.
bool waitFor(const std::function<bool()>& done, std::chrono::seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// The state a user has after some use: accounts saved as the program saves them, and the
// initialization information cached after the agreement was accepted.
void writeSavedState(const fs::path& config, const fs::path& data)
{
    // The library's defaults and InitializeInfo write under XDG_CONFIG_HOME and XDG_DATA_HOME, so
    // these are pointed at the bench folders for the writes and restored afterwards. A variable
    // that was set but empty ends up unset.
    const std::string oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);

    // Each account gets a fresh ID, a numbered name, key ID and secret, and the unreachable
    // endpoint, so its requests fail at once.
    std::vector<std::shared_ptr<Account>> accounts;
    for (int i = 0; i < ACCOUNTS; ++i) {
        auto account = std::make_shared<AmazonS3CompatibleAccount>(AccountBase::makeID());
        account->setAccountName("startup " + std::to_string(i + 1));
        account->setEndPoint(NOWHERE);
        account->setAccessKeyID("STARTUP" + std::to_string(i + 1));
        account->setEncodedSecretAccessKey(UT::encode("secret " + std::to_string(i + 1)));
        accounts.push_back(std::move(account));
    }
    auto& defaults = standardUserDefaults();
    // The accounts are saved through AccountRecords::save and written out by synchronize() before
    // the program reads them.
    defaults.set(DEFAULTS_KEY_ACCOUNTS, AccountRecords::save(accounts, {}));
    defaults.set(DEFAULTS_KEY_VELLUMCRATEAPIURL, std::string(NOWHERE) + "/v1");
    defaults.synchronize();

    // Every page of the cached initialization file points at the unreachable address.
    const InitializeInfo::Language page {std::string(NOWHERE) + "/ja", std::string(NOWHERE) + "/en"};
    InitializeInfo::InitializeInfoFile file;
    file.license = file.help = file.opensource = file.download = page;
    file.entry = {page, page};
    file.lastVersion = "1.0.0";
    InitializeInfo::writeFile(file);

    ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    ::setenv("XDG_DATA_HOME", oldData.c_str(), 1);
    if (oldConfig.empty())
        ::unsetenv("XDG_CONFIG_HOME");
    if (oldData.empty())
        ::unsetenv("XDG_DATA_HOME");
}

// The first field of /proc/loadavg is the one-minute load average; the result is 0 when the file
// cannot be read.
double loadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

int runStarts(const PrintFigure& print, int starts, const fs::path& folder)
{
    if (!PROGRAM) {
        std::cerr << "the program is not part of this build; no start-up figure\n";
        return 1;
    }
    // Xvfb and the session bus are required; trayer is optional and only changes what is timed.
    for (const char* tool : {"Xvfb", "dbus-daemon"})
        if (!onPath(tool)) {
            std::cerr << tool << " is not installed (scripts/install-deps installs it); no start-up figure\n";
            return 1;
        }
    const bool withTray = onPath("trayer");
    if (!withTray)
        std::cerr << "trayer is not installed: the start-up is timed to the account window\n";

    const fs::path config = folder / "config", data = folder / "data", home = folder / "home",
                   runtime = folder / "runtime";
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    for (const auto& path : {config, data, home, runtime})
        fs::create_directories(path);
    ::chmod(runtime.c_str(), 0700);
    writeSavedState(config, data);

    // Locals are destroyed in reverse order: trayer, then the watcher's connection, then the bus,
    // then Xvfb. So the X server stops last on every return.
    Child xvfb;
    // With -displayfd 1, Xvfb picks a free display number and writes it to its standard output,
    // the pipe, once it accepts clients. firstLine therefore waits for readiness.
    if (!xvfb.start({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {}, true))
        return 1;
    // A reply of "1" gives ":1". If Xvfb died, the line is empty and the watcher fails to open
    // ":".
    const std::string display = ":" + xvfb.firstLine();
    Child bus;
    const std::string busAddress = "unix:path=" + (runtime / "bus").string();
    // dbus-daemon prints its address once it listens, so an empty first line means it exited
    // before that.
    if (!bus.start({"dbus-daemon", "--session", "--nofork", "--address=" + busAddress, "--print-address=1"}, {},
                   true) ||
        bus.firstLine().empty()) {
        std::cerr << "the session bus did not start\n";
        return 1;
    }
    // QT_QPA_PLATFORM selects Qt's X11 backend, and the empty WAYLAND_DISPLAY removes that
    // variable from each child's environment.
    std::map<std::string, std::string> environment {
        {"DISPLAY", display},
        {"QT_QPA_PLATFORM", "xcb"},
        {"WAYLAND_DISPLAY", ""},
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", config.string()},
        {"XDG_DATA_HOME", data.string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"DBUS_SESSION_BUS_ADDRESS", busAddress},
    };

    Display watcher(display);
    if (!watcher.isOpen()) {
        std::cerr << "could not open the display " << display << "\n";
        return 1;
    }
    Child trayer;
    if (withTray) {
        // trayer's start result is not checked here; the wait for the tray selection below is what
        // detects a trayer that did not run.
        trayer.start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"},
                     environment, false);
        if (!waitFor([&] { return watcher.hasTray(); }, std::chrono::seconds(20))) {
            std::cerr << "trayer did not take the tray\n";
            return 1;
        }
    }

    // The first start fills the caches a user's machine has warm; it is not counted.
    const std::string log = (folder / "program.out").string();
    std::vector<double> times;
    // Runs starts + 1 times, and the first run (i = 0) is not recorded. With starts = 5, six runs
    // give five times.
    for (int i = 0; i <= starts; ++i) {
        Child program;
        if (!program.start({PROGRAM}, environment, false, log))
            return 1;
        // The wait also ends when the program exits. The running() check after it turns an exit
        // into a failure, and it also reaps that child so stop() does not signal it.
        if (!waitFor([&] { return watcher.showsWindowOf(program.pid(), withTray) || !program.running(); },
                     std::chrono::seconds(60)) ||
            !program.running()) {
            std::cerr << "the program showed no " << (withTray ? "tray icon" : "window") << "; its output is in "
                      << log << "\n";
            return 1;
        }
        if (i > 0)
            times.push_back(msBetween(program.execAt(), Clock::now()));
        // Stopping with SIGTERM makes the program save, so each start reads the state the previous
        // one saved.
        program.stop();
    }
    // After sorting, index size/2 is the median. With 5 times it is the third; with an even count
    // it is the higher of the two middle times. times is never empty, because startupFigures
    // passes at least 1.
    std::sort(times.begin(), times.end());
    const std::string what = withTray ? "start-up: to the tray icon" : "start-up: to the window (no tray)";
    print(what + ", median of " + std::to_string(times.size()), times[times.size() / 2], "ms", 300);
    print(what + ", slowest", times.back(), "ms", std::nullopt);
    print("(load average over the last minute)", loadAverage(), "", std::nullopt);
    return 0;
}

}  // namespace

// mkdtemp replaces the trailing XXXXXX in place, which the writable std::string buffer allows. The
// folder is removed only when runStarts returned 0.
int startupFigures(const PrintFigure& print, int starts)
{
    std::string folder = (fs::temp_directory_path() / "quillmere-startup-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return 1;
    // A request for zero or fewer starts still makes one counted start, so the median and slowest
    // figures always have a value.
    const int status = runStarts(print, std::max(starts, 1), folder);
    // Kept after a failure, for the program's output and state.
    if (status == 0) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    return status;
}
