// The content of a storage window: shows one account's storage at a time in one folder
// view (list or icon, made by StorageViewFactory), keeps the back-and-forward history,
// resolves the initial folder, switches accounts, holds the request-queue panel at the
// bottom and answers the title bar.
//
// Ownership: the window's central widget, made and owned by StorageWindow; it owns its
// child widgets, the shown folder view and the history. m_accessor is the window, which
// outlives it. The account, root item, shown folder and queue are shared with the
// application. Main thread only.
//
// The commands act on the shown view's selection through the selection rules below
// and become requests on the account's queue, or open the create-folder and rename
// sheets.
#pragma once

#include <QIcon>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/view/ViewControllerBase.h"
#include "storage/StorageCopyRequestDelegate.h"
#include "storagewindow/ConfirmOverwriteWindowDelegate.h"
#include "storagewindow/HeightConstraint.h"
#include "storagewindow/StorageItemHistory.h"
#include "storagewindow/StorageView.h"
#include "storagewindow/StorageViewAccessor.h"
#include "storagewindow/StorageViewDelegate.h"
#include "storagewindow/StorageViewType.h"
#include "storagewindow/StorageWindowPanels.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewControllerDelegate.h"

class Account;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class StorageItem;
class StorageItemMover;
class ConfirmOverwriteWindow;
class InternalPathToStorageItemAccessor;
class StorageCopyRequestBase;
class StorageRequest;
class StorageRequestQueue;
class StorageRequestQueueListView;
class StorageRequestQueueResizeView;
class StorageWindowState;
class StorageWindowTitlebarAccessoryViewController;
class StorageWindowViewControllerAccessor;

class StorageWindowViewController : public ViewControllerBase,
                                    public StorageViewAccessor,
                                    public StorageViewDelegate,
                                    public StorageWindowTitlebarAccessoryViewControllerDelegate,
                                    public ConfirmOverwriteWindowDelegate {
    Q_OBJECT
public:
    // An overwrite question now open: its window (gone once it closes) and the copy
    // that asked.
    struct ConfirmOverwriteWindowInfo {
        QPointer<ConfirmOverwriteWindow> window;
        std::shared_ptr<StorageCopyRequestBase> request;
    };

    // Whether the walk to the initial folder runs; nothing branches on it.
    enum class State { normal, movingInitialPath };

    static constexpr int DEFAULT_QUEUE_HEIGHT = 120;
    static constexpr int QUEUE_RESIZE_STRIP_HEIGHT = 5;

    explicit StorageWindowViewController(QWidget* parent = nullptr);
    ~StorageWindowViewController() override;

    // A new window's size: room for the list's columns and a screenful of rows.
    QSize sizeHint() const override;

    // Child widgets, each with its field's name as objectName.
    QWidget* contentFrameView;
    QWidget* storageFrameView;   // holds the folder view
    StorageRequestQueueResizeView* queueResizeView;  // the strip above the queue panel
    QWidget* queueFrameView;     // holds the request-queue list
    std::unique_ptr<HeightConstraint> queueFrameHeightConstraint;  // the queue panel's height; 0 = closed
    QPushButton* queueCancelAllButton;
    QPushButton* queueClearButton;
    QWidget* statusBarView;
    QLabel* statusInformationLabel;
    QToolButton* queueButton;    // opens and closes the queue panel

    // Wiring, done once by the window while it loads.
    void setAccessor(StorageWindowViewControllerAccessor* accessor) { m_accessor = accessor; }
    void setTitlebarAccessory(StorageWindowTitlebarAccessoryViewController* titlebar) { m_titlebarAccessory = titlebar; }

    // Shows the account, at the initial path when one is given: the first account brings
    // its saved look, a later one takes the window's look into its saved state. The
    // account shown already only refreshes the account pop-up. An account without a
    // root (not connected) changes nothing but the pop-up.
    void openAccount(const std::shared_ptr<Account>& account, const std::optional<std::string>& initialPath,
                     bool closeIfInvalidInitialPath);
    // Takes the shown account down: the view off the root's observers, the initial walk
    // cancelled. Run when the window closes and before another account is shown. (It
    // hides QWidget::close: this controller is never a window of its own.)
    virtual void close();
    virtual void updateTexts();
    // A new menu of the shown folder's path, the folder first, the root (the account's
    // name) last; the caller owns it. Choosing an item opens that folder.
    virtual QMenu* pathMenu();
    virtual void goBack();
    virtual void goForward();
    virtual void setViewType(StorageViewType type);
    virtual void setSortOrder(StorageViewSortOrder order);
    // Lists the shown folder again.
    virtual void refresh();
    virtual void updateTitlebar();
    virtual void moveHistory(bool back);
    // Starts the walk to m_initialPath (openAccount's).
    virtual void start();
    virtual void toggleQueuePanel();
    // Shows the folder in the shown view and titles the window; the history stays.
    void setCurrentStorageItem(const std::shared_ptr<StorageItem>& item);
    // Enters the folder: the views' states go into the current entry, a new entry follows.
    void openFolder(const std::shared_ptr<StorageItem>& item);
    void closeWindow();

    // The selection rules. They read the shown view's selection without the shown
    // folder, which a view answers when nothing is selected; no side effects.
    // The items whose state is normal and which have a parent; none when none is left.
    virtual std::optional<Items> selectedItems() const;
    // The one selected item when it has a parent.
    virtual std::shared_ptr<StorageItem> selectedItem() const;
    // The one selected item, or the shown folder when nothing is selected; only a folder.
    virtual std::shared_ptr<StorageItem> targetFolder() const;
    // The one selected item when it can be renamed.
    virtual std::shared_ptr<StorageItem> renameTarget() const;
    // The selected items, or the empty list as soon as one of them cannot be deleted.
    virtual Items removeTargets() const;

    // The commands on the selection.
    // Only while the shown view has the focus: one folder is entered, one file downloaded
    // through the chooser.
    virtual void openSelected();
    virtual void showInformation();
    virtual void newFolder();
    // Asks once for the remove targets of this moment and removes those on yes.
    virtual void removeSelected();
    // A new menu of the commands, its items enabled for the selection of this moment;
    // the caller owns it.
    virtual QMenu* contextMenu();

    // The menu's actions.
    void contextMenuDownloadToDesktopSelected() { downloadSelectedItemsToDesktop(); }
    void contextMenuDownloadSelected() { chooseDestinationAndDownload(); }
    void contextMenuUploadSelected() { chooseFilesAndUpload(); }
    void contextMenuInformationSelected() { showInformation(); }
    void contextMenuNewFolderSelected() { newFolder(); }
    void contextMenuRenameSelected();
    // Copying has no command: its item is always disabled.
    void contextMenuCopySelected() {}
    void contextMenuRemoveSelected() { removeSelected(); }

    // The download of the selected items to the Desktop.
    virtual void downloadSelectedItemsToDesktop();
    // The download of the selection to a chosen place, for a file opened: one file is
    // saved under a chosen name (the chooser asks before replacing), anything else goes
    // into a chosen folder.
    virtual void chooseDestinationAndDownload();
    // The upload of chosen local files and folders into the target folder.
    virtual void chooseFilesAndUpload();
    // The create-folder sheet for the folder and the rename sheet for the item, on
    // this window; they run the item's request themselves.
    virtual void presentCreateFolderSheet(const std::shared_ptr<StorageItem>& folder);
    virtual void presentRenameSheet(const std::shared_ptr<StorageItem>& item);

    // StorageViewAccessor; openParentFolder is this class's, the others the commands'.
    // Each of these queues at most one request on the window's queue; a target that is
    // not a folder takes no local files, while internal paths go to any target.
    void downloadItems(const Items& items, const std::string& localFolderPath) override;
    void copyLocalFiles(const std::vector<std::string>& localPaths, const std::shared_ptr<StorageItem>& target) override;
    void moveLocalFiles(const std::vector<std::string>& localPaths, const std::shared_ptr<StorageItem>& target) override;
    void copyOrMoveItems(const std::vector<std::string>& internalPaths, const std::shared_ptr<StorageItem>& target,
                         bool moves) override;
    // Asks in a sheet; an item that cannot be deleted is named in an alert instead and
    // the answer is false. A closed controller asks nothing and never answers.
    void confirmRemove(const Items& items, std::function<void(bool)> completion) override;
    void removeItems(const Items& items) override;
    void openParentFolder() override;
    QMenu* contextMenu(StorageView*) override { return contextMenu(); }

    // StorageViewDelegate: a folder is entered, a file downloaded through a chooser.
    void openItem(StorageView* view, const std::shared_ptr<StorageItem>& item) override;
    // The code's text as the informative text, the native message as the main text;
    // nothing at all for `nothing`.
    void showError(const StorageError& error, std::function<void()> completion) override;

    // The title bar's requests.
    StorageViewSortOrder sortOrder(Sender&) override { return m_sortOrder; }
    void goBack(Sender&) override { goBack(); }
    void goForward(Sender&) override { goForward(); }
    void changeViewType(Sender&, StorageViewType type) override { setViewType(type); }
    void changeSortOrder(Sender&, StorageViewSortOrder order) override { setSortOrder(order); }
    void refresh(Sender&) override { refresh(); }
    // Another account of the window's accounts opens at its own initial path (none when
    // empty), without the close flag; the shown account changes nothing.
    void changeAccount(Sender& sender, int index) override;
    QMenu* actionMenu(Sender&) override { return contextMenu(); }

    // The overwrite question of a copy started here; answered by the confirmation window.
    virtual void confirmOverwrite(const std::shared_ptr<StorageCopyRequestBase>& request, const std::string& name,
                                  StorageCopyRequestDelegate::Answer answer);
    // The choosers and the Desktop; FileDialogPanels unless a test puts its own.
    void setPanels(std::shared_ptr<StorageWindowPanels> panels) { m_panels = std::move(panels); }
    // The queue panel's buttons: cancel what waits or runs; take out what has ended.
    void queueCancelButtonClicked();
    void queueClearButtonClicked();
    // What copies started here hold (weakly) as their StorageCopyRequestDelegate.
    const std::shared_ptr<StorageCopyRequestDelegate>& copyRequestDelegate() const { return m_copyRequestDelegate; }
    // A confirmation window closes: it leaves the list of open questions.
    void confirmOverwriteWindowWillClose(ConfirmOverwriteWindow& window) override;

    // Read access for the window and the tests.
    State state() const { return m_state; }
    StorageViewSortOrder currentSortOrder() const { return m_sortOrder; }
    StorageViewType viewType() const { return m_viewType; }
    const std::shared_ptr<Account>& account() const { return m_account; }
    const std::shared_ptr<StorageItem>& rootStorageItem() const { return m_rootStorageItem; }
    const std::shared_ptr<StorageItem>& currentStorageItem() const { return m_currentStorageItem; }
    const std::shared_ptr<StorageItemHistory>& storageItemHistory() const { return m_storageItemHistory; }
    const std::shared_ptr<StorageRequestQueue>& storageRequestQueue() const { return m_strageRequestQueue; }
    // The list view when it is shown, else the icon view; null while no view exists.
    StorageView* shownView() const;
    int queueHeight() const { return m_queueHeight; }
    StorageRequestQueueListView* queueListView() const;
    const std::vector<ConfirmOverwriteWindowInfo>& confirmOverwriteWindowInfos() const
    {
        return m_confirmOverwriteWindowInfos;
    }

protected:
    // The answer of the walk to the initial folder.
    virtual void initialPathDidResolve(const std::shared_ptr<StorageItemMover>& mover,
                                       const std::shared_ptr<StorageItem>& item, const std::optional<StorageError>& error);

    StorageWindowViewControllerAccessor* m_accessor = nullptr;
    QPointer<StorageWindowTitlebarAccessoryViewController> m_titlebarAccessory;
    State m_state = State::normal;
    StorageViewSortOrder m_sortOrder = StorageViewSortOrder::none;
    std::shared_ptr<Account> m_account;
    std::optional<std::string> m_initialPath;
    bool m_closeIfInvalidInitialPath = false;
    std::shared_ptr<StorageItemMover> m_initialPathMover;
    std::shared_ptr<StorageItem> m_rootStorageItem;
    std::shared_ptr<StorageItem> m_currentStorageItem;
    std::shared_ptr<StorageItemHistory> m_storageItemHistory;
    std::shared_ptr<StorageRequestQueue> m_strageRequestQueue;
    QPointer<StorageView> m_storageListView;
    QPointer<StorageView> m_storageIconView;
    int m_queueHeight = DEFAULT_QUEUE_HEIGHT;
    QIcon m_queueButtonOffImage;
    QIcon m_queueButtonOnImage;
    QPointer<StorageRequestQueueListView> m_queueListView;  // a child of queueFrameView
    std::vector<ConfirmOverwriteWindowInfo> m_confirmOverwriteWindowInfos;

private:
    void queueButtonClicked();
    void folderChangeMenuHandler(QAction* sender);
    // Replaces the old view (may be null) by the new one (may be null while its kind has
    // no maker), carrying the history entry's states.
    void switchView(StorageView* oldView, StorageView* newView);
    // The shown view's forwarder goes on the root item once; the previous one comes off.
    void registerShownView();
    void registerView(StorageView* view);
    void unregisterView();
    void cancelInitialPathMover();
    // The shown view's selected items without the shown folder.
    Items selection() const;
    void closeConfirmOverwriteWindows();
    std::shared_ptr<StorageWindowState> windowStateOf(const std::shared_ptr<Account>& account) const;
    // What the requests started here resolve their paths with; none without a window.
    std::shared_ptr<InternalPathToStorageItemAccessor> requestPathAccessor() const;
    // On the window's queue; false without one.
    bool addRequest(const std::shared_ptr<StorageRequest>& request);
    void copyOrMoveLocalFiles(const std::vector<std::string>& localPaths, const std::shared_ptr<StorageItem>& target,
                              bool moves);
    // One file saved at the path chosen for it.
    void downloadFileAs(const std::shared_ptr<StorageItem>& item, const std::string& path);

    // The kind last asked for; the shown view is of this kind once its maker exists.
    StorageViewType m_viewType = StorageViewType::list;
    // The queue button's on state: set while the panel is closed.
    bool m_queueButtonOn = true;
    std::shared_ptr<StorageWindowPanels> m_panels = std::make_shared<FileDialogPanels>();
    QPointer<StorageView> m_registeredView;
    std::shared_ptr<StorageItem> m_registeredRoot;
    std::shared_ptr<StorageCopyRequestDelegate> m_copyRequestDelegate;
    // What the confirmation windows hold (weakly) as their delegate.
    std::shared_ptr<ConfirmOverwriteWindowDelegate> m_confirmOverwriteWindowDelegate;
};
