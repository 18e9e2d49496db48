// Catches what the application logs while it lives: a logger at level trace (or the
// one given) in a temporary folder, installed as the application's logger, which lines() stops and
// reads back. The previous logger comes back when it goes. Header-only: the tests that
// use it link the foundation.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "lib/Logger.h"

namespace testsupport {

struct LogLine {
    char level = 0;    // 'e', 'w', 'n', 'i', 'd' or 't'
    std::string text;  // the caller's text, line breaks escaped
};

class LogCapture {
public:
    explicit LogCapture(const std::string& logLevel = "trace")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "logcapture-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_folder = pattern;
        m_previous = applicationLogger();
        m_logger = std::make_shared<Logger>((m_folder / "test.log").string(), logLevel);
        setApplicationLogger(m_logger);
    }
    ~LogCapture()
    {
        m_logger->stop();
        setApplicationLogger(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Stops the capture (later lines are lost) and answers every line written so far.
    std::vector<LogLine> lines()
    {
        m_logger->stop();
        std::vector<LogLine> result;
        std::ifstream file(m_folder / "test.log");
        std::string line;
        // "yyyy/MM/dd-HH:mm:ss L text"
        while (std::getline(file, line)) {
            const auto blank = line.find(' ');
            if (blank == std::string::npos || blank + 2 > line.size())
                continue;
            result.push_back({line[blank + 1], line.size() > blank + 3 ? line.substr(blank + 3) : std::string()});
        }
        return result;
    }
    // The whole file as written, for searching; stops the capture.
    std::string raw()
    {
        m_logger->stop();
        return peek();
    }
    // What the writer has put into the file so far; the capture goes on.
    std::string peek() const
    {
        std::ifstream file(m_folder / "test.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path m_folder;
    std::shared_ptr<Logger> m_previous;
    std::shared_ptr<Logger> m_logger;
};

}  // namespace testsupport
