// The window of the first start: downloads the initialization information (with a retry
// alert on failure), then shows the service's agreement page with Accept and Decline.
// It reports the answer once, before it closes: true for Accept, false for Decline,
// for giving up after a failed download, and for any other close.
//
// Registered as "InitializeInfoDownloadWindow" (registerWindow()); like every window it
// deletes itself once closed (Window.h). Main thread only.
#pragma once

#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "application/AgreementView.h"
#include "application/InitializeInfoDownloadWindowStarter.h"
#include "lib/MainQueueDelay.h"
#include "lib/view/WindowBase.h"
#include "storage/StorageError.h"

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QVariantAnimation;

class InitializeInfoDownloadWindow : public WindowBase, public InitializeInfoDownloadWindowStarter {
    Q_OBJECT
public:
    static constexpr const char* WINDOW_NAME = "InitializeInfoDownloadWindow";
    // Before each download, so that the status text can be read.
    static constexpr std::chrono::milliseconds DOWNLOAD_DELAY {3000};
    static constexpr int PANE_OPENING_MILLISECONDS = 500;
    static constexpr int AGREEMENT_PANE_HEIGHT = 420;

    // Without a view it makes the web view; without a delay it waits on the main queue.
    explicit InitializeInfoDownloadWindow(AgreementView* view = nullptr, MainQueueDelay delay = {});
    ~InitializeInfoDownloadWindow() override;

    static void registerWindow();

    void start(const std::shared_ptr<InitializeInfo>& initializeInfo, std::function<void(bool accepted)> completion) override;

    AgreementView* agreementWebView() const { return m_agreementWebView; }

protected:
    // Loads the agreement page and opens its pane.
    virtual void showAgreement();

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startDownload();
    void downloadDidFinish(const std::optional<StorageError>& error);
    void showRetryAlert(const QString& informativeText);
    void mainFrameDidFinishLoad(bool ok);
    void agreementAcceptButtonClicked();
    void agreementDeclineButtonClicked();
    void agreementBackButtonClicked();
    void agreementForwardButtonClicked();
    // Calls the completion, if it has not been called yet.
    void finish(bool accepted);

    QProgressBar* m_progressIndicator = nullptr;
    QLabel* m_messageLabel = nullptr;
    QWidget* m_agreementPainView = nullptr;
    AgreementView* m_agreementWebView = nullptr;
    QPushButton* m_agreementAcceptButton = nullptr;
    QPushButton* m_agreementDeclineButton = nullptr;
    QPushButton* m_agreementBackButton = nullptr;
    QPushButton* m_agreementForwardButton = nullptr;
    QVariantAnimation* m_paneAnimation = nullptr;

    MainQueueDelay m_delay;
    std::shared_ptr<InitializeInfo> m_initializeInfo;
    std::function<void(bool)> m_completion;
    int m_agreementPainHeight = AGREEMENT_PANE_HEIGHT;
    bool m_webInitialized = false;
    // Set once the window accepted its close: alerts still ending do nothing then.
    bool m_closed = false;
};
