// The plain append-only log of the two helper programs, the installer and the launch
// helper. Not the application's log: no rotation, no titles, no level filter, and each
// line carries the process id. A line goes out with one write(2) and is synced before
// log() returns, so the log shows everything up to a crash.
//
// Any thread may log; there is no lock, since each line is one write. The owner closes.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace installer {

inline constexpr const char* INSTALLER_LOG_PATH = "/tmp/quillmereinstaller.log";
inline constexpr const char* LAUNCH_HELPER_LOG_PATH = "/tmp/quillmerelaunchhelper.log";

class Logger {
public:
    enum class LogLevel : int { information = 0, normal = 1, warning = 2, error = 3, debug = 4, trace = 5 };

    // Opens the file at `path` for appending, making it when missing. Whatever else
    // stands there (a link, a folder, another user's file) leaves the logger without a
    // file: the program then goes on without a log.
    explicit Logger(const std::string& path);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Writes one line; dropped quietly without a file. Reports nothing.
    void log(std::string_view message, LogLevel level);
    // Later lines are dropped; the file is never opened again.
    void close();
    bool isOpen() const { return m_file.load() >= 0; }

    static char levelLetter(LogLevel level);
    // "\r\n" becomes the four characters \r\n, then every other "\n" the two \n.
    static std::string escapeLineBreaks(std::string_view message);

private:
    std::atomic<int> m_file{-1};
};

}  // namespace installer
