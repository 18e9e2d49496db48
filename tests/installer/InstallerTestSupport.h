// Helpers of the installer's tests: file trees, their snapshots, and a window run.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "installer/InstallerLogger.h"
#include "installer/ViewController.h"
#include "support/TestSupport.h"

namespace installertest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const fs::path& path, const std::string& content, fs::perms mode = fs::perms(0644))
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    fs::permissions(path, mode);
}

inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Every entry below `root`, never through a link: kind, mode bits and content or link text.
inline std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> out;
    if (!fs::exists(fs::symlink_status(root)))
        return out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path path = entry.path();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        std::ostringstream value;
        value << std::oct << (st.st_mode & 07777) << " ";
        if (S_ISLNK(st.st_mode))
            value << "link " << fs::read_symlink(path).string();
        else if (S_ISDIR(st.st_mode))
            value << "folder";
        else
            value << "file " << readFile(path);
        out[path.lexically_relative(root).string()] = value.str();
    }
    return out;
}

// A test with a temp folder, the installer's log in it, and quick waits.
class InstallerTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        installer::resetInstallerLogger(logPath().string());
        fs::create_directories(applicationDir());
        fs::create_directories(desktopDataDir());
    }

    fs::path logPath() const { return home.path() / "installer.log"; }
    // Where the bundle is installed, standing for /opt/.
    fs::path applicationDir() const { return home.path() / "opt"; }
    fs::path installed() const { return applicationDir() / "quillmere"; }
    // Where an install lays the desktop entry and icons, standing for /usr/share/.
    fs::path desktopDataDir() const { return home.path() / "usr/share"; }

    installer::InstallerSettings settings() const
    {
        installer::InstallerSettings s;
        s.applicationDir = applicationDir().string() + "/";
        s.desktopDataDir = desktopDataDir().string() + "/";
        s.completionWait = 10ms;
        s.ejectPause = 20ms;
        return s;
    }

    std::unique_ptr<installer::ViewController> start(const std::vector<std::string>& options,
                                                     const installer::InstallerSettings& s)
    {
        std::vector<std::string> arguments {"/opt/quillmere/libexec/quillmereinstaller"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto window = std::make_unique<installer::ViewController>(arguments, s);
        window->show();
        return window;
    }
    std::unique_ptr<installer::ViewController> start(const std::vector<std::string>& options)
    {
        return start(options, settings());
    }

    static bool waitClosed(installer::ViewController& window)
    {
        return testsupport::pumpUntil([&] { return !window.isVisible(); }, 60s);
    }
    static bool waitPaneOpen(installer::ViewController& window)
    {
        return testsupport::pumpUntil([&] {
            return window.resultButton->isEnabled() &&
                   window.resultPainView->height() == installer::ViewController::RESULT_PANE_HEIGHT;
        }, 60s);
    }
    static std::vector<std::string> resultLines(const installer::ViewController& window)
    {
        return splitLines(window.resultText->text().toStdString());
    }
    // The log's messages after the time, pid and a blank, with their level letter first.
    std::vector<std::string> logMessages() const
    {
        std::vector<std::string> out;
        for (const auto& line : splitLines(readFile(logPath()))) {
            const size_t afterStamp = line.find(' ');
            const size_t afterPid = line.find(' ', afterStamp + 1);
            out.push_back(afterPid == std::string::npos ? line : line.substr(afterPid + 1));
        }
        return out;
    }
};

}  // namespace installertest
