// The information window of one storage item: icon, name, size and date, and three
// folding panes: the item's access (read and written by the window itself, beside the
// account's request queue), its web address, and its type, size and account kind.
//
// Ownership: made by the "FileInformationWindow" factory of the Window registry and,
// like every window, deleted once it closes; its opener keeps at most a QPointer and
// learns of the close through FileInformationWindowDelegate. A running permission
// request is never cancelled by the window: its completion holds the window by
// QPointer and does nothing once the window is gone.
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "lib/view/WindowBase.h"
#include "storage/StorageCapability.h"
#include "storage/StorageError.h"

class Account;
class QAbstractAnimation;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class StorageItem;
class StorageRequest;
class FileInformationWindow;

// Told when a file information window closes; the application shell drops the window
// from its list.
class FileInformationWindowDelegate {
public:
    virtual ~FileInformationWindowDelegate() = default;
    virtual void fileInformationWindowWillClose(FileInformationWindow* window) = 0;

protected:
    FileInformationWindowDelegate() = default;
};

class FileInformationWindow : public WindowBase {
    Q_OBJECT
public:
    // The name the window is registered under.
    static constexpr const char* WINDOW_NAME = "FileInformationWindow";
    // How long a pane takes to fold or unfold.
    static constexpr int PANE_ANIMATION_MS = 300;

    explicit FileInformationWindow(QWidget* parent = nullptr);
    ~FileInformationWindow() override;

    // Adds the factory of WINDOW_NAME to the Window registry.
    static void registerWindow();

    // Called once, before the window is shown. The delegate is kept weakly.
    void setUp(std::weak_ptr<FileInformationWindowDelegate> delegate, std::shared_ptr<StorageItem> item,
               std::shared_ptr<Account> account);

    // Every text, the icon, the title and the address again, in the interface language.
    void updateTexts();
    // Enabled and hidden states of the access and address controls.
    void updateACLPane();
    // The permission radios from the item's last known permission.
    void updatePermissionButtons();
    // The address from the chosen scheme.
    void updateWebURL();

    // The controls, named as the window knows them (for the application and tests).
    QLabel* fileIconImageView = nullptr;
    QLabel* fileNameLabel = nullptr;
    QLabel* fileSizeLabel = nullptr;
    QLabel* creationDateLabel = nullptr;
    QWidget* aclConfigrationBaseView = nullptr;
    QToolButton* aclConfigrationDisclosureButton = nullptr;
    QLabel* aclConfigrationLabel = nullptr;
    QWidget* aclConfigrationPainView = nullptr;
    QProgressBar* aclPrivateProgressIndicator = nullptr;
    QProgressBar* aclPublicProgressIndicator = nullptr;
    QRadioButton* aclPrivateRadioButton = nullptr;
    QRadioButton* aclPublicRadioButton = nullptr;
    QPushButton* aclApplyButton = nullptr;
    QWidget* webURLBaseView = nullptr;
    QToolButton* webURLDisclosureButton = nullptr;
    QLabel* webURLLabel = nullptr;
    QWidget* webURLPainView = nullptr;
    QRadioButton* webURLHTTPSRadioButton = nullptr;
    QRadioButton* webURLHTTPRadioButton = nullptr;
    QLineEdit* webURLText = nullptr;
    QPushButton* webURLCopyButton = nullptr;
    QWidget* infomationBaseView = nullptr;
    QToolButton* informationDisclosureButton = nullptr;
    QLabel* informationTitleLabel = nullptr;
    QWidget* informationPainView = nullptr;
    QLabel* informationTypeLabel = nullptr;
    QLabel* informationSizeLabel = nullptr;
    QLabel* informationPlaceLabel = nullptr;
    QLabel* informationTypeText = nullptr;
    QLabel* informationSizeText = nullptr;
    QLabel* informationPlaceText = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // One folding pane: its button, its body and the body's unfolded height.
    struct Pane {
        QToolButton* button = nullptr;
        QWidget* body = nullptr;
        QGraphicsOpacityEffect* opacity = nullptr;
        int height = 0;
    };

    void buildControls();
    void buildACLPane(QVBoxLayout* column);
    void buildWebURLPane(QVBoxLayout* column);
    void buildInformationPane(QVBoxLayout* column);
    void connectActions();
    QWidget* makePane(Pane& pane, QToolButton*& button, QLabel*& title, QWidget*& body);

    void aclConfigrationDisclosureButtonClicked();
    void aclPrivateRadioButtonClicked();
    void aclPublicRadioButtonClicked();
    void aclConfigrationApplyButtonClicked();
    void webURLDisclosureButtonClicked();
    void webURLHTTPSRadioButtonClicked();
    // "Clicked" like the other slots: the plain name is the radio button's field.
    void webURLHTTPRadioButtonClicked();
    void webURLCopyButtonClicked();
    void informationDisclosureButtonClicked();

    void togglePane(Pane& pane);
    void setProgressIndicatorsAnimating(bool animating);
    void permissionReadDidEnd();
    void permissionWriteDidEnd(const std::optional<StorageError>& error);
    StorageCapability capabilities() const;

    std::weak_ptr<FileInformationWindowDelegate> m_delegate;
    std::shared_ptr<StorageItem> m_storageItem;
    std::shared_ptr<Account> m_account;
    Pane m_aclConfigrationPain;
    Pane m_webURLPain;
    Pane m_informationPain;
    std::shared_ptr<StorageRequest> m_permissionGetRequest;
    std::shared_ptr<StorageRequest> m_permissionSetRequest;
    // Set once the window closed: the delegate heard of it and no alert may open.
    bool m_closed = false;
};
