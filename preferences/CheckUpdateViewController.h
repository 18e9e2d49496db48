// The sheet of a version check the user started: downloads the initialization
// information (first in line), keeps "checking" on screen for 3 s after the answer, then
// opens the download page of a newer version and goes, says that this version is the
// latest, or offers a retry. Cancel stops the shared download at once.
//
// Made with new and opened with presentAsSheet; it deletes itself once closed
// (ViewControllerBase.h). Main thread only.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "lib/MainQueueDelay.h"
#include "lib/view/ViewControllerBase.h"
#include "storage/StorageError.h"

class InitializeInfo;
class QLabel;
class QProgressBar;
class QPushButton;

class CheckUpdateViewController : public ViewControllerBase {
    Q_OBJECT
public:
    static constexpr const char* LOG = "preferences";
    // After the answer, so that the checking message can be read.
    static constexpr std::chrono::milliseconds RESULT_DELAY {3000};

    // Starts the check at once; without a delay it waits on the main queue.
    explicit CheckUpdateViewController(std::shared_ptr<InitializeInfo> initializeInfo, MainQueueDelay delay = {});
    ~CheckUpdateViewController() override;

    // Makes the preferences window open this sheet for its version check.
    static void registerSheet();

protected:
    virtual void startCheck();
    virtual void showCheckResult();

    void closeEvent(QCloseEvent* event) override;

private:
    void checkDidFinish(const std::optional<StorageError>& error);
    void cancelButtonClicked();
    // Cancels a running download and forgets the information.
    void stopCheck();

    QProgressBar* m_progressIndicator = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;
    // "check new version <short version> <build>"
    std::string m_log;
    // Emptied on Cancel: a result still on its way finds the sheet gone.
    std::shared_ptr<InitializeInfo> m_initializeInfo;
    MainQueueDelay m_delay;
};
