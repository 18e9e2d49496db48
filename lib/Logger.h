// The application's one log file. Any thread may log: a call only queues the line
// under a lock and wakes the writer. The writer, a thread of the logger's own, stamps
// nothing itself (each line carries the time of its call), escapes line breaks,
// appends the lines to the file in batches, flushes once per batch and rotates the
// file by size before each line: quillmere.log, then quillmere.001.log (newest) up
// to quillmere.005.log (oldest).
//
// Lock order: m_mutex, then m_conditionLock; the writer never holds both.
// The application shell owns the logger through applicationLogger().
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/Mutex.h"

// The name of the live log file, appended to the log folder's path.
inline constexpr const char* LOG_FILE_NAME = "/quillmere.log";

class Logger {
public:
    // A lower value is more severe.
    enum class LogLevel : int { error = 0, warning = 1, notice = 2, information = 3, debug = 4, trace = 5 };

    static constexpr std::int64_t MAX_LOG_COUNT = 5;
    static constexpr std::uint64_t MAX_LOG_FILE_SIZE = 10 * 1024 * 1024;

    // `path` is the live file; its folder must exist. The level is named as in
    // levelName(); an absent or unknown name gives notice. The writer starts at once.
    Logger(std::string path, const std::optional<std::string>& logLevel);
    // Stops first.
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // `text` is the whole line: the caller's title, ":" and the message.
    void log(std::string_view text, LogLevel level);
    // Writes what is queued, closes the file and ends the writer; blocks until then.
    // Later calls return at once; lines logged afterwards are never written.
    void stop();

    LogLevel logLevel() const { return m_logLevel; }

    static const char* levelName(LogLevel level);
    static LogLevel levelFromName(const std::optional<std::string>& name);
    // The path of the rotated file `number` (1 to MAX_LOG_COUNT): the file name's last
    // "." becomes "." + NNN + "."; a name without "." gets "." + NNN appended.
    static std::string rotatedPath(const std::string& path, int number);

private:
    struct LogEntry {
        std::chrono::system_clock::time_point date;
        std::string log;
        LogLevel logLevel;
    };

    void writeLoop();
    void rotateIfNeeded(int fd);

    const std::string m_path;
    const LogLevel m_logLevel;
    std::condition_variable m_condition;
    std::mutex m_conditionLock;
    bool m_signalled = false;  // guarded by m_conditionLock; no wake-up is lost
    std::atomic<std::int32_t> m_stop{0};
    Mutex m_mutex;
    std::vector<LogEntry> m_logEntries;  // guarded by m_mutex, oldest first
    std::mutex m_stopLock;
    std::thread m_writer;
};

// The process-wide logger; null before start-up and after exit.
std::shared_ptr<Logger> applicationLogger();
void setApplicationLogger(std::shared_ptr<Logger> logger);
// Logs through applicationLogger(); dropped while there is none.
void applicationLog(std::string_view text, Logger::LogLevel level);
