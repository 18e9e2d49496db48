#include "launchhelper/LaunchHelper.h"

#include <QProcess>
#include <QString>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/XdgDirs.h"

namespace launchhelper {

namespace {

using Level = installer::Logger::LogLevel;

// The shortest text that reads back as the same double: the third step of 0.1 shows as
// 0.30000000000000004.
std::string shortestText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

bool isMainApplicationRunning()
{
    const auto path = platform::instanceLockPath(MAIN_APPLICATION_BUNDLE_ID);
    if (!path)
        return false;
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    const bool held = result != 0 && errno == EWOULDBLOCK;
    // Closing the only descriptor of this open file lets a lock we took go at once.
    ::close(fd);
    return held;
}

bool launchApplication(const std::string& path)
{
    return QProcess::startDetached(QString::fromStdString(path), {});
}

std::string ownExecutablePath(const std::string& fallback)
{
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || size_t(length) >= buffer.size())
        return fallback;
    buffer.resize(size_t(length));
    return buffer;
}

std::string applicationPath(const std::string& helperPath)
{
    std::string root = helperPath;
    for (int i = 0; i < 2; ++i) {
        const size_t slash = root.rfind('/');
        root = slash == std::string::npos ? std::string() : root.substr(0, slash);
    }
    return root + "/" + installlayout::APPLICATION_PATH_IN_ROOT;
}

int run(const std::vector<std::string>& arguments, const std::string& ownPath, const Environment& environment)
{
    installer::Logger logger(environment.logPath);

    std::string start = "start";
    for (const auto& argument : arguments)
        start += " " + argument;
    logger.log(start, Level::information);

    bool relaunch = false;
    for (const auto& argument : arguments)
        relaunch = relaunch || argument == "-relaunch";
    if (relaunch) {
        logger.log("relaunch", Level::information);
        double waited = 0.0;
        // A sum of 0.1 steps stays just below 10.0 after one hundred of them, so this
        // sleeps 101 times before it gives up.
        while (environment.isRunning() && waited < installlayout::RELAUNCH_WAIT_LIMIT_SECONDS) {
            if (environment.sleep)
                environment.sleep(RELAUNCH_WAIT_STEP);
            else
                std::this_thread::sleep_for(RELAUNCH_WAIT_STEP);
            waited += RELAUNCH_WAIT_STEP_SECONDS;
            logger.log("relaunch waiting " + shortestText(waited) + "...", Level::information);
        }
    }

    if (!environment.isRunning()) {
        const std::string path = applicationPath(ownPath);
        const bool launched = environment.launch(path);
        logger.log("launch " + path + (launched ? " ON" : " NG"), Level::information);
    }
    logger.log("exit", Level::information);
    return 0;
}

}  // namespace launchhelper
