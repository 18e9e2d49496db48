#include "installer/Logger.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

Logger::Logger(const std::string& path)
{
    // The file sits under world-writable /tmp and the installer runs as root: never
    // follow a planted link, never write to a file another name shares or another
    // user owns. O_NONBLOCK keeps a planted FIFO from hanging the open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    m_file = fd;
}

Logger::~Logger() { close(); }

void Logger::close()
{
    const int fd = m_file.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

char Logger::levelLetter(LogLevel level) { return "inwedt"[static_cast<int>(level)]; }

std::string Logger::escapeLineBreaks(std::string_view message)
{
    std::string out;
    out.reserve(message.size() + 8);
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') {
            out += "\\r\\n";
            ++i;
        } else if (message[i] == '\n') {
            out += "\\n";
        } else {
            out += message[i];
        }
    }
    return out;
}

void Logger::log(std::string_view message, LogLevel level)
{
    const int fd = m_file.load();
    if (fd < 0)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    const size_t stampLength = std::strftime(stamp, sizeof stamp, "%Y/%m/%d-%H:%M:%S", &local);

    std::string line(stamp, stampLength);
    line += ' ';
    line += std::to_string(::getpid());
    line += ' ';
    line += levelLetter(level);
    line += ' ';
    line += escapeLineBreaks(message);
    line += '\n';
    // One write per line keeps lines whole without a lock; a failed write goes unnoticed.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::fsync(fd);
}

}  // namespace installer
