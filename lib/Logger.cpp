#include "lib/Logger.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileIO.h"

namespace {

constexpr const char* LEVEL_LETTERS = "ewnidt";
constexpr size_t COPY_BUFFER_SIZE = 64 * 1024;

std::atomic<std::shared_ptr<Logger>> s_applicationLogger;

// Copies the file at `from` into the open `to`; true only when every byte arrived.
bool copyInto(const std::string& from, int to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    std::vector<char> buffer(COPY_BUFFER_SIZE);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (!platform::writeAll(to, buffer.data(), size_t(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

std::string formatLine(std::chrono::system_clock::time_point date, Logger::LogLevel level, const std::string& text)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local {};
    localtime_r(&seconds, &local);
    char stamp[32];
    const size_t stampLength = std::strftime(stamp, sizeof stamp, "%Y/%m/%d-%H:%M:%S", &local);

    std::string line;
    line.reserve(stampLength + 3 + text.size() + 8);
    line.append(stamp, stampLength);
    line += ' ';
    line += LEVEL_LETTERS[static_cast<int>(level)];
    line += ' ';
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            line += "\\r\\n";
            ++i;
        } else if (text[i] == '\n') {
            line += "\\n";
        } else {
            line += text[i];
        }
    }
    line += '\n';
    return line;
}

}  // namespace

Logger::Logger(std::string path, const std::optional<std::string>& logLevel)
    : m_path(std::move(path)), m_logLevel(levelFromName(logLevel))
{
    m_writer = std::thread([this] { writeLoop(); });
}

Logger::~Logger() { stop(); }

const char* Logger::levelName(LogLevel level)
{
    static constexpr const char* NAMES[] = {"error", "warning", "notice", "information", "debug", "trace"};
    return NAMES[static_cast<int>(level)];
}

Logger::LogLevel Logger::levelFromName(const std::optional<std::string>& name)
{
    if (name) {
        for (int i = static_cast<int>(LogLevel::error); i <= static_cast<int>(LogLevel::trace); ++i) {
            if (*name == levelName(static_cast<LogLevel>(i)))
                return static_cast<LogLevel>(i);
        }
    }
    return LogLevel::notice;
}

std::string Logger::rotatedPath(const std::string& path, int number)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // Only a dot of the file name counts: a dotted folder ("org.quillmere.Quillmere")
    // must not take the number.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

void Logger::log(std::string_view text, LogLevel level)
{
    if (static_cast<int>(level) > static_cast<int>(m_logLevel))
        return;
    AutoSync guard(m_mutex);
    m_logEntries.push_back(LogEntry{std::chrono::system_clock::now(), std::string(text), level});
    std::lock_guard lock(m_conditionLock);
    m_signalled = true;
    m_condition.notify_one();
}

void Logger::stop()
{
    std::lock_guard stopGuard(m_stopLock);
    if (!m_writer.joinable())
        return;
    m_stop.store(1);
    {
        std::lock_guard lock(m_conditionLock);
        m_condition.notify_one();
    }
    m_writer.join();
}

void Logger::writeLoop()
{
    // O_APPEND: after a rotation truncates the file, the next line lands at offset 0.
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    // A stop that comes before the first wait still drains what was queued before it.
    for (;;) {
        {
            std::unique_lock lock(m_conditionLock);
            m_condition.wait(lock, [this] { return m_signalled || m_stop.load() != 0; });
            m_signalled = false;
        }
        // Read before draining: a line queued between the last empty drain and a stop
        // read afterwards would be lost.
        const bool stopping = m_stop.load() != 0;
        for (;;) {
            std::vector<LogEntry> entries;
            {
                AutoSync guard(m_mutex);
                entries.swap(m_logEntries);
            }
            if (entries.empty()) {
                if (fd >= 0)
                    ::fdatasync(fd);
                break;
            }
            for (const LogEntry& entry : entries) {
                if (fd < 0)
                    continue;
                rotateIfNeeded(fd);
                const std::string line = formatLine(entry.date, entry.logLevel, entry.log);
                platform::writeAll(fd, line.data(), line.size());
            }
            if (fd >= 0)
                ::fdatasync(fd);
        }
        if (stopping)
            break;
    }
    if (fd >= 0)
        ::close(fd);
}

void Logger::rotateIfNeeded(int fd)
{
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) < MAX_LOG_FILE_SIZE)
        return;

    // The live content goes to a temporary file first: only once it is safely copied
    // are the numbered files shifted and the live file emptied. A failed copy (a full
    // disk) leaves every file as it was, and the next line tries again.
    ::fdatasync(fd);
    const std::string newest = rotatedPath(m_path, 1);
    std::string temp = newest + ".XXXXXX";
    const int out = ::mkstemp(temp.data());  // mode 0600
    if (out < 0)
        return;
    bool copied = copyInto(m_path, out);
    copied = ::close(out) == 0 && copied;
    if (!copied) {
        ::unlink(temp.c_str());
        return;
    }

    ::unlink(rotatedPath(m_path, static_cast<int>(MAX_LOG_COUNT)).c_str());
    for (int number = static_cast<int>(MAX_LOG_COUNT) - 1; number >= 1; --number)
        ::rename(rotatedPath(m_path, number).c_str(), rotatedPath(m_path, number + 1).c_str());
    if (::rename(temp.c_str(), newest.c_str()) != 0) {
        ::unlink(temp.c_str());
        return;
    }
    // Should the truncation fail, the content stands in both files: nothing is lost.
    if (::ftruncate(fd, 0) != 0)
        return;
}

std::shared_ptr<Logger> applicationLogger() { return s_applicationLogger.load(); }

void setApplicationLogger(std::shared_ptr<Logger> logger) { s_applicationLogger.store(std::move(logger)); }

void applicationLog(std::string_view text, Logger::LogLevel level)
{
    if (auto logger = applicationLogger())
        logger->log(text, level);
}
