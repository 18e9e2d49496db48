// The window of one storage browser. Thin: it wires its controller (the central widget)
// and its title bar together while it is made, turns Ctrl shortcuts the focused view
// left alone into controller commands, shows the product logo with a pop-up of the
// shown folder's path, tells its delegate when it closes and answers its controller
// through the application's StorageWindowAccesor.
//
// Made by the application through lib/view's Window registry ("StorageWindow", after
// registerWindow()); like every window it deletes itself once closed (Window.h). The
// application then sets the accessor, delegate, initial path, close flag and accounts,
// calls the controller's openAccount and shows the window. The accessor and delegate
// are kept weakly. Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/view/WindowBase.h"
#include "storagewindow/StorageWindowAccesor.h"
#include "storagewindow/StorageWindowPathAccessor.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "storagewindow/StorageWindowViewController.h"
#include "storagewindow/StorageWindowViewControllerAccessor.h"

class QMenu;
class QToolButton;

class StorageWindow : public WindowBase, public StorageWindowViewControllerAccessor {
    Q_OBJECT
public:
    static constexpr const char* WINDOW_NAME = "StorageWindow";
    static constexpr const char* LOGO_IMAGE_NAME = "QuillmereLogoImage";

    // Puts the window's maker under WINDOW_NAME in lib/view's Window registry.
    static void registerWindow();

    // `controller`, when given, is a new controller of a class derived for tests; the
    // window takes it over.
    explicit StorageWindow(QWidget* parent = nullptr, StorageWindowViewController* controller = nullptr);

    StorageWindowViewController* viewController() const { return m_viewController; }
    StorageWindowTitlebarAccessoryViewController* titlebarAccessory() const { return m_titlebarAccessory; }
    // The logo button at the title bar's left; its menu lists the shown folder's path.
    QToolButton* documentIconButton() const { return m_documentIconButton; }

    void setAccessor(std::weak_ptr<StorageWindowAccesor> accessor);
    void setDelegate(std::weak_ptr<StorageWindowDelegate> delegate) { m_delegate = std::move(delegate); }
    void setInitialPath(std::optional<std::string> path) { m_initialPath = std::move(path); }
    const std::optional<std::string>& initialPath() const { return m_initialPath; }
    void setCloseIfInvalidInitialPath(bool close) { m_closeIfInvalidInitialPath = close; }
    bool closeIfInvalidInitialPath() const { return m_closeIfInvalidInitialPath; }
    // The accounts of the account pop-up, in display order.
    void setAccounts(std::vector<std::shared_ptr<Account>> accounts);

    // InternalPathToStorageItemAccessor and StorageWindowViewControllerAccessor.
    std::vector<std::shared_ptr<Account>> accounts() const override { return m_pathAccessor->accounts(); }
    std::shared_ptr<StorageItem> rootStorageItem(const std::shared_ptr<Account>& account) const override;
    using QWidget::setWindowTitle;
    void setWindowTitle(const std::optional<std::string>& title) override;
    std::shared_ptr<StorageRequestQueue> storageRequestQueue(const std::shared_ptr<Account>& account) const override;
    std::shared_ptr<StorageWindowState> windowState(const std::shared_ptr<Account>& account) const override;
    void showFileInformation(const std::shared_ptr<StorageItem>& item, const std::shared_ptr<Account>& account) override;
    std::shared_ptr<InternalPathToStorageItemAccessor> requestPathAccessor() const override { return m_pathAccessor; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Refills the path pop-up from the controller's path menu.
    void fillPathMenu();

    QPointer<StorageWindowViewController> m_viewController;
    QPointer<StorageWindowTitlebarAccessoryViewController> m_titlebarAccessory;
    std::weak_ptr<StorageWindowAccesor> m_accessor;
    std::weak_ptr<StorageWindowDelegate> m_delegate;
    std::optional<std::string> m_initialPath;
    bool m_closeIfInvalidInitialPath = false;
    // The accounts, and the roots through m_accessor, for this window and its requests.
    std::shared_ptr<StorageWindowPathAccessor> m_pathAccessor;
    QToolButton* m_documentIconButton = nullptr;
    QMenu* m_pathMenu = nullptr;
    bool m_closeTold = false;
};
