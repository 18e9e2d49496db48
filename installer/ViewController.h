// The installer's only window: a progress bar, a collapsible result pane with the
// result lines, and the result button. It parses the command line and runs one job:
// install, uninstall, or unmount and eject the disk image.
//
// The widgets belong to the main thread. A job runs on one work thread of its own and
// hands each result line and progress step to the main thread, waiting for it (directly
// when already there); the ejection's later attempts run on the main thread. The
// window cannot be closed while a job runs.
#pragma once

#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "installer/DesktopFiles.h"
#include "installer/MountInfo.h"
#include "lib/InstallLayout.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace installer {

struct InstallerSettings {
    std::string applicationDir = installlayout::APPLICATION_DIR;  // ends with "/"
    std::string desktopDataDir = installlayout::DESKTOP_DATA_DIR;  // ends with "/"
    std::string iconCacheProgram = installlayout::ICON_CACHE_PROGRAM;
    std::chrono::milliseconds completionWait {1000};
    std::chrono::milliseconds ejectPause {5000};
    std::string mountInfoPath = MOUNT_INFO_PATH;
    std::string sysBlockPath = SYS_CLASS_BLOCK_PATH;
};

class ViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_EJECT_ATTEMPTS = 7;
    static constexpr int RESULT_PANE_HEIGHT = 160;
    static constexpr int PROGRESS_STEPS = 1000;

    // `arguments` are the command line, the program's path first. The job starts at once.
    ViewController(std::vector<std::string> arguments, InstallerSettings settings, QWidget* parent = nullptr);
    ~ViewController() override;

    // Any thread.
    void appendResult(const std::string& text);
    // Main thread.
    void layoutResultPain();
    void finish();
    void resultButtonClicked();

    // Main thread: whether the options were invalid, or the job failed; the program's
    // exit status follows it.
    bool hasFailed() const { return m_failed; }
    double progress() const;

    QProgressBar* progressIndicator = nullptr;
    QWidget* resultPainView = nullptr;
    QScrollArea* resultTextScrollView = nullptr;
    QLabel* resultText = nullptr;
    QPushButton* resultButton = nullptr;

    const std::string bundleDir = installlayout::BUNDLE_DIR;
    const std::string applicationDir;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void viewDidLoad(const std::vector<std::string>& arguments);
    void install(const std::string& sourceDir);
    void uninstall();
    void unmount(const std::string& path);
    void attempt();
    void report();
    bool isGone() const;
    void succeed();
    void fail(const std::string& errorText);

    DesktopFiles desktopFiles(const std::string& treePath);
    void startJob(std::function<void()> job);
    // Runs `block` on the main thread and waits for it; directly when already there.
    void onMainThread(const std::function<void()>& block);
    void postToMainThread(std::function<void()> block);
    void setProgress(double value);
    void appendResultOnMainThread(const std::string& text);

    const InstallerSettings m_settings;
    double m_resultPainViewHeight = 0;
    int m_ejectLoop = 0;
    std::string m_unmountPath;
    std::optional<MountedVolume> m_volume;  // the volume the unmount job found
    bool m_failed = false;                  // main thread
    std::atomic<bool> m_busy {false};
    std::atomic<bool> m_jobEnded {true};
    std::thread m_job;
};

// The program's delegate at its end: logs "installer exit" and closes the log.
void applicationWillTerminate();

}  // namespace installer
