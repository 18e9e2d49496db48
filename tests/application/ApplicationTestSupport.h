// Shared by the shell's tests: a private runtime folder, a cached initialization
// information file, and the application's log read back.
#pragma once

#include <QIcon>
#include <QRect>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "application/StatusItem.h"
#include "lib/SystemInfos.h"
#include "lib/UT.h"
#include "platform/FileIO.h"
#include "vellumcrate/InitializeInfo.h"

namespace apptest {

// A 0700 folder as XDG_RUNTIME_DIR while it lives, so the instance lock and socket are
// this test's own.
class PrivateRuntime {
public:
    PrivateRuntime()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "runtime-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            m_old = old;
            m_hadOld = true;
        }
        setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    }
    ~PrivateRuntime()
    {
        if (m_hadOld)
            setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    PrivateRuntime(const PrivateRuntime&) = delete;
    PrivateRuntime& operator=(const PrivateRuntime&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::string m_old;
    bool m_hadOld = false;
};

// A status item that keeps its glyph, menu and messages; clicks come from click().
class FakeStatusItem : public StatusItem {
public:
    struct Message {
        QString title;
        QString text;
        bool operator==(const Message&) const = default;
    };
    void setIcon(const QIcon& icon) override { this->icon = icon; }
    QRect geometry() const override { return place; }
    void showMessage(const QString& title, const QString& text) override { messages.push_back({title, text}); }
    void setContextMenu(QMenu* menu) override { contextMenu = menu; }
    void click() { emit clicked(); }
    QMenu* contextMenu = nullptr;
    QIcon icon;
    QRect place {600, 0, 22, 22};
    std::vector<Message> messages;
};

inline void writeInitializeInfoCache()
{
    const InitializeInfo::Language page {"https://example.com/ja", "https://example.com/en"};
    InitializeInfo::InitializeInfoFile file;
    file.license = file.help = file.opensource = file.download = page;
    file.entry = {page, page};
    file.lastVersion = "1.0.0";
    InitializeInfo::writeFile(file);
}

inline std::filesystem::path logFile() { return SystemInfos::applicationDataPath() + "/log/quillmere.log"; }
inline std::filesystem::path historyFile() { return SystemInfos::applicationDataPath() + "/history/history.dat"; }

struct LogLine {
    char level = 0;
    std::string text;
};

// "yyyy/MM/dd-HH:mm:ss L text"
inline std::vector<LogLine> readLog(const std::filesystem::path& path = logFile())
{
    std::vector<LogLine> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos || line.size() < blank + 3)
            continue;
        lines.push_back({line[blank + 1], line.substr(blank + 3)});
    }
    return lines;
}

}  // namespace apptest
