/*
 * Builds the storage window's body: a storage frame that holds one list or icon view, a queue
 * panel whose height a strip above it can drag, and a status bar with the queue buttons. It shows
 * one account's storage tree at a time and keeps a per-window history of visited folders, each
 * entry holding the saved state of the shown view. openAccount replaces the shown account. It
 * either shows the root at once or calls start, which walks an initial path with a
 * StorageItemMover and finishes in initialPathDidResolve. It also answers the title bar's delegate
 * calls, such as changeAccount, and tracks the overwrite confirmation windows it opens so they can
 * be closed with the account.
 */
#include "storagewindow/StorageWindowViewController.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "account/Account.h"
#include "lib/ImageManager.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/ViewUtil.h"
#include "lib/view/Window.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemMover.h"
#include "storage/StorageRequest.h"
#include "storage/StorageRequestQueue.h"
#include "storagewindow/ConfirmOverwriteWindow.h"
#include "storagewindow/DelegateForwarders.h"
#include "account/AccountFormControls.h"
#include "storagewindow/SmallIcon.h"
#include "storagewindow/StorageRequestQueueListView.h"
#include "storagewindow/StorageRequestQueueResizeView.h"
#include "storagewindow/StorageViewFactory.h"
#include "storagewindow/StorageWindowState.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "storagewindow/StorageWindowViewControllerAccessor.h"

// Lets std::shared_ptr<StorageItem> ride in a QVariant: pathMenu stores items in action data this
// way and folderChangeMenuHandler reads them back.
Q_DECLARE_METATYPE(std::shared_ptr<StorageItem>)

namespace {

// Looks up the string for the effective language and converts it from std::string to QString.
QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

// A bare child widget with an object name, so layouts and style sheets can find it by that name.
QWidget* makeView(QWidget* parent, const char* name)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QString::fromLatin1(name));
    return view;
}

}  // namespace

// Makes the widget tree, wires the queue buttons and sets the initial texts and icons; the
// overwrite forwarder made here is what confirmOverwrite later hands to each confirmation window.
StorageWindowViewController::StorageWindowViewController(QWidget* parent)
    : ViewControllerBase(parent),
      m_copyRequestDelegate(std::make_shared<StorageCopyRequestDelegateForwarder<StorageWindowViewController>>(this)),
      m_confirmOverwriteWindowDelegate(
          std::make_shared<ConfirmOverwriteWindowDelegateForwarder<StorageWindowViewController>>(this))
{
    setObjectName(QStringLiteral("storageWindowViewController"));
    contentFrameView = makeView(this, "contentFrameView");
    storageFrameView = makeView(contentFrameView, "storageFrameView");
    queueResizeView = new StorageRequestQueueResizeView(contentFrameView);
    queueResizeView->setObjectName(QStringLiteral("queueResizeView"));
    // The drag strip keeps a fixed height; only the queue frame below it changes size.
    queueResizeView->setFixedHeight(QUEUE_RESIZE_STRIP_HEIGHT);
    queueFrameView = makeView(contentFrameView, "queueFrameView");
    statusBarView = makeView(this, "statusBarView");
    statusInformationLabel = new QLabel(statusBarView);
    statusInformationLabel->setObjectName(QStringLiteral("statusInformationLabel"));
    statusInformationLabel->setTextFormat(Qt::PlainText);
    queueButton = new QToolButton(statusBarView);
    queueButton->setObjectName(QStringLiteral("queueButton"));
    queueButton->setAutoRaise(true);
    queueCancelAllButton = new QPushButton(statusBarView);
    queueCancelAllButton->setObjectName(QStringLiteral("queueCancelAllButton"));
    queueClearButton = new QPushButton(statusBarView);
    queueClearButton->setObjectName(QStringLiteral("queueClearButton"));

    // Stretch 1 gives all spare height to the storage frame, so the strip and the queue frame keep
    // their own heights.
    auto* content = new QVBoxLayout(contentFrameView);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(storageFrameView, 1);
    content->addWidget(queueResizeView);
    content->addWidget(queueFrameView);
    auto* status = new QHBoxLayout(statusBarView);
    status->setContentsMargins(4, 2, 4, 2);
    status->addWidget(queueButton);
    status->addWidget(statusInformationLabel, 1);
    status->addWidget(queueCancelAllButton);
    status->addWidget(queueClearButton);
    // Content above, status bar below; only the content stretches.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(contentFrameView, 1);
    layout->addWidget(statusBarView);

    // The panel starts closed.
    queueFrameHeightConstraint = std::make_unique<HeightConstraint>(queueFrameView);
    // The queue list fills the queue frame, so it shrinks to nothing when the frame's height
    // constraint is 0.
    m_queueListView = new StorageRequestQueueListView(queueFrameView);
    ViewUtil::addSubviewFilling(queueFrameView, m_queueListView);
    // The strip drags by changing the queue frame's height constraint within contentFrameView.
    queueResizeView->setResizeTarget(contentFrameView, queueFrameHeightConstraint.get());
    statusInformationLabel->setText(QString());
    // Down arrow while the panel is open, up arrow while it is closed; updateTitlebar picks one
    // from m_queueButtonOn.
    m_queueButtonOffImage = style()->standardIcon(QStyle::SP_ArrowDown);
    m_queueButtonOnImage = style()->standardIcon(QStyle::SP_ArrowUp);
    connect(queueButton, &QToolButton::clicked, this, &StorageWindowViewController::queueButtonClicked);
    connect(queueCancelAllButton, &QPushButton::clicked, this, &StorageWindowViewController::queueCancelButtonClicked);
    connect(queueClearButton, &QPushButton::clicked, this, &StorageWindowViewController::queueClearButtonClicked);
    updateTexts();
    // No history exists yet, so any title bar already set gets back and forward disabled.
    updateTitlebar();
}

QSize StorageWindowViewController::sizeHint() const
{
    // At least 860 x 540, or larger if the layout asks for more.
    return ViewControllerBase::sizeHint().expandedTo(QSize(860, 540));
}

StorageWindowViewController::~StorageWindowViewController()
{
    // The confirmation windows and the path walk are ended first, and the root's delegate is
    // removed before the views it points at are deleted.
    closeConfirmOverwriteWindows();
    cancelInitialPathMover();
    unregisterView();
    // The views report to this object: they go while it is still whole.
    delete m_storageListView.data();
    delete m_storageIconView.data();
}

StorageRequestQueueListView* StorageWindowViewController::queueListView() const { return m_queueListView; }

StorageView* StorageWindowViewController::shownView() const
{
    // The list view wins when both pointers are set; setViewType clears the other pointer once it
    // makes a view, so normally only one is set.
    return m_storageListView ? m_storageListView.data() : m_storageIconView.data();
}

std::shared_ptr<StorageWindowState> StorageWindowViewController::windowStateOf(const std::shared_ptr<Account>& account) const
{
    // Null when there is no accessor or no account, so callers can skip writing state.
    return m_accessor && account ? m_accessor->windowState(account) : nullptr;
}

// Shows `account`, walking to `initialPath` first when one is given; with
// `closeIfInvalidInitialPath` a failed walk closes the window instead of falling back to the root.
void StorageWindowViewController::openAccount(const std::shared_ptr<Account>& account,
                                              const std::optional<std::string>& initialPath,
                                              bool closeIfInvalidInitialPath)
{
    if (!account || !m_accessor)
        return;
    // The pop-up is set to the requested account before any check, so even a repeat request for
    // the shown account reselects it.
    if (m_titlebarAccessory)
        m_titlebarAccessory->setAccounts(m_accessor->accounts(), account);
    if (m_account && m_account->id() == account->id())
        return;
    std::shared_ptr<StorageItem> root = m_accessor->rootStorageItem(account);
    if (!root) {
        // Not connected: nothing to show, so the shown account stays, and the pop-up says so.
        if (m_titlebarAccessory && m_account)
            m_titlebarAccessory->setAccounts(m_accessor->accounts(), m_account);
        return;
    }

    // When another account is already shown, the new account's saved state takes the window's
    // current view type and sort, so they carry over. On the first open the saved state sets them
    // instead.
    if (m_account) {
        if (const auto state = windowStateOf(account)) {
            state->type = m_viewType;
            state->sort = m_sortOrder;
        }
    } else if (const auto state = windowStateOf(account)) {
        // m_account is still empty, so these do not write the state back.
        setViewType(state->type);
        setSortOrder(state->sort);
    }
    // close drops the old root's view registration, open confirmation windows, any running walk
    // and the queue list's delegate, all before the fields below are replaced.
    close();

    m_account = account;
    m_initialPath = initialPath;
    m_closeIfInvalidInitialPath = closeIfInvalidInitialPath;
    m_rootStorageItem = std::move(root);
    m_strageRequestQueue = m_accessor->storageRequestQueue(account);
    // History restarts with the root as its only entry.
    m_storageItemHistory = std::make_shared<StorageItemHistory>(std::make_shared<StorageItemHistory::Item>(m_rootStorageItem));
    if (m_queueListView)
        m_queueListView->setStorageRequestQueue(m_strageRequestQueue);

    // With no initial path the root is shown and registered at once; otherwise the view stays
    // unregistered until initialPathDidResolve.
    if (!m_initialPath) {
        setCurrentStorageItem(m_rootStorageItem);
        registerShownView();
        updateTitlebar();
    } else {
        start();
    }
}

void StorageWindowViewController::close()
{
    closeConfirmOverwriteWindows();
    unregisterView();
    cancelInitialPathMover();
    m_initialPath.reset();
    // Unhooks the queue list from the queue it watched; openAccount then gives it the new
    // account's queue.
    if (m_queueListView && m_queueListView->storageRequestQueue())
        m_queueListView->storageRequestQueue()->removeDelegate(m_queueListView->queueDelegate());
}

void StorageWindowViewController::closeConfirmOverwriteWindows()
{
    // Each window aborts its copy as it closes and takes itself off the list.
    const auto infos = std::exchange(m_confirmOverwriteWindowInfos, {});
    for (const auto& info : infos)
        if (info.window)
            info.window->close();
}

void StorageWindowViewController::cancelInitialPathMover()
{
    if (!m_initialPathMover)
        return;
    // The walk has no cancel of its own: its listing's error ends it.
    if (const auto& request = m_initialPathMover->currentRequest())
        request->cancel();
    // Once this is reset, initialPathDidResolve ignores this mover's result, since it checks it
    // against m_initialPathMover.
    m_initialPathMover.reset();
}

void StorageWindowViewController::updateTexts()
{
    queueCancelAllButton->setText(text(StringID::storageRequestQueueCancelButtonTitle));
    queueClearButton->setText(text(StringID::storageRequestQueueClearButtonTitle));
    // Buttons are resized after their titles change, because new texts differ in length.
    queueCancelAllButton->adjustSize();
    queueClearButton->adjustSize();
    queueButton->adjustSize();
    if (m_storageListView)
        m_storageListView->updateTexts();
    if (m_queueListView)
        m_queueListView->updateTexts();
}

// Shows `item` in the shown view and retitles the window: the root passes no title, so the
// accessor picks the default, and a subfolder passes its display name.
void StorageWindowViewController::setCurrentStorageItem(const std::shared_ptr<StorageItem>& item)
{
    m_currentStorageItem = item;
    if (StorageView* view = shownView())
        view->setRootItem(item);
    if (m_accessor) {
        std::optional<std::string> title;
        if (item && item != m_rootStorageItem)
            title = item->displayName();
        m_accessor->setWindowTitle(title);
    }
}

// Makes a view only when none of the asked kind exists. Switching from icon to list makes a list
// view, hands over through switchView, then clears the icon pointer. If the factory gives nothing,
// the old view stays but m_viewType and the saved state still change.
void StorageWindowViewController::setViewType(StorageViewType type)
{
    m_viewType = type;
    QPointer<StorageView>& target = type == StorageViewType::list ? m_storageListView : m_storageIconView;
    QPointer<StorageView>& other = type == StorageViewType::list ? m_storageIconView : m_storageListView;
    if (!target) {
        StorageView* made = StorageViewFactory::make(type, storageFrameView, this, this);
        if (made) {
            switchView(other, made);
            target = made;
            other = nullptr;
        }
    }
    updateTitlebar();
    if (const auto state = windowStateOf(m_account))
        state->type = type;
}

// The old view's state goes into the current history entry, in the slot for its kind. It is then
// unhooked, hidden and deleted later from the event loop. The new view fills the frame, gets the
// current folder and sort, and restores whatever that same entry saved for its kind.
void StorageWindowViewController::switchView(StorageView* oldView, StorageView* newView)
{
    const std::shared_ptr<StorageItemHistory::Item> entry =
        m_storageItemHistory ? m_storageItemHistory->currentItem() : nullptr;
    if (oldView) {
        if (entry) {
            auto& slot = oldView->viewType() == StorageViewType::list ? entry->storageListViewState
                                                                       : entry->storageIconViewState;
            slot = oldView->saveState();
        }
        if (m_registeredView == oldView)
            unregisterView();
        oldView->hide();
        oldView->deleteLater();
    }
    if (!newView)
        return;
    ViewUtil::addSubviewFilling(storageFrameView, newView);
    newView->show();
    // Without an account root there is nothing to show or register; the view only gets the sort
    // and any saved state.
    if (m_rootStorageItem) {
        if (m_currentStorageItem)
            newView->setRootItem(m_currentStorageItem);
        registerView(newView);
    }
    if (newView->sortOrder() != m_sortOrder)
        newView->setSortOrder(m_sortOrder);
    if (entry) {
        const auto& slot = newView->viewType() == StorageViewType::list ? entry->storageListViewState
                                                                          : entry->storageIconViewState;
        if (slot)
            newView->restoreState(*slot);
    }
    newView->setFocus();
}

void StorageWindowViewController::registerShownView()
{
    registerView(shownView());
}

// Hooks the view's item delegate to the root. Only one view-and-root pair is registered at a time,
// and repeating the same pair does nothing.
void StorageWindowViewController::registerView(StorageView* view)
{
    if (!view || !m_rootStorageItem)
        return;
    if (m_registeredView == view && m_registeredRoot == m_rootStorageItem)
        return;
    unregisterView();
    m_rootStorageItem->addDelegate(view->itemDelegate());
    m_registeredView = view;
    m_registeredRoot = m_rootStorageItem;
}

void StorageWindowViewController::unregisterView()
{
    // Removes the delegate from the root it was added to, even if m_rootStorageItem has changed
    // since.
    if (m_registeredView && m_registeredRoot)
        m_registeredRoot->removeDelegate(m_registeredView->itemDelegate().get());
    m_registeredView = nullptr;
    m_registeredRoot.reset();
}

void StorageWindowViewController::setSortOrder(StorageViewSortOrder order)
{
    // The window's order is changed first, so a view made later by switchView picks it up.
    m_sortOrder = order;
    if (StorageView* view = shownView())
        view->setSortOrder(order);
    if (const auto state = windowStateOf(m_account))
        state->sort = order;
}

void StorageWindowViewController::goBack()
{
    if (m_storageItemHistory && m_storageItemHistory->canGoBack())
        moveHistory(true);
}

void StorageWindowViewController::goForward()
{
    if (m_storageItemHistory && m_storageItemHistory->canGoForward())
        moveHistory(false);
}

// Only the shown view's state is saved: in list view the entry's icon slot becomes null. So going
// back to that entry after a switch to icon view restores nothing.
void StorageWindowViewController::moveHistory(bool back)
{
    if (!m_storageItemHistory)
        return;
    const auto& current = m_storageItemHistory->currentItem();
    current->storageListViewState = m_storageListView ? m_storageListView->saveState() : nullptr;
    current->storageIconViewState = !m_storageListView && m_storageIconView ? m_storageIconView->saveState() : nullptr;
    m_storageItemHistory->move(back);
    // A copy, not a reference, since move changes what currentItem returns.
    const auto entry = m_storageItemHistory->currentItem();
    setCurrentStorageItem(entry->storageItem);
    if (StorageView* view = shownView()) {
        const auto& slot = view->viewType() == StorageViewType::list ? entry->storageListViewState
                                                                       : entry->storageIconViewState;
        if (slot)
            view->restoreState(*slot);
    }
    updateTitlebar();
}

// Saves the shown view's state into the current entry, shows `item`, then pushes a new entry that
// holds the state the view has right after taking the new folder.
void StorageWindowViewController::openFolder(const std::shared_ptr<StorageItem>& item)
{
    if (!item || !m_storageItemHistory)
        return;
    const auto& current = m_storageItemHistory->currentItem();
    current->storageListViewState = m_storageListView ? m_storageListView->saveState() : nullptr;
    current->storageIconViewState = !m_storageListView && m_storageIconView ? m_storageIconView->saveState() : nullptr;
    setCurrentStorageItem(item);
    m_storageItemHistory->push(std::make_shared<StorageItemHistory::Item>(
        item, m_storageListView ? m_storageListView->saveState() : nullptr,
        !m_storageListView && m_storageIconView ? m_storageIconView->saveState() : nullptr));
    updateTitlebar();
}

void StorageWindowViewController::openParentFolder()
{
    if (!m_currentStorageItem)
        return;
    // At the root there is no parent, so nothing happens.
    if (auto parent = m_currentStorageItem->parent())
        openFolder(parent);
}

void StorageWindowViewController::openItem(StorageView*, const std::shared_ptr<StorageItem>& item)
{
    if (!item)
        return;
    // A folder opens as a new history entry; anything else goes to chooseDestinationAndDownload.
    if (item->isFolder())
        openFolder(item);
    else
        chooseDestinationAndDownload();
}

void StorageWindowViewController::refresh()
{
    // Only the shown view reloads; the other kind does not exist.
    if (StorageView* view = shownView())
        view->reload();
}

void StorageWindowViewController::updateTitlebar()
{
    if (m_titlebarAccessory) {
        m_titlebarAccessory->backButton->setEnabled(m_storageItemHistory && m_storageItemHistory->canGoBack());
        m_titlebarAccessory->forwardButton->setEnabled(m_storageItemHistory && m_storageItemHistory->canGoForward());
        // The kind asked for: the shown view's kind once its maker exists.
        m_titlebarAccessory->viewTypeSegmentedControl->setSelectedSegment(m_viewType == StorageViewType::list ? 1 : 0);
    }
    queueButton->setIcon(m_queueButtonOn ? m_queueButtonOnImage : m_queueButtonOffImage);
}

// The menu has no parent, so whoever takes it must delete it. It lists the current folder and then
// each ancestor up to the root. For a current folder b inside a inside the root, the items are b,
// a, and then the root under the account's name and icon.
QMenu* StorageWindowViewController::pathMenu()
{
    auto* menu = new QMenu();
    const QIcon accountIcon = smallicon::make(m_account ? m_account->image() : QIcon());
    const QIcon folderIcon = smallicon::make(ImageManager::shared().image(ImageID::folder));
    for (auto item = m_currentStorageItem; item; item = item->parent()) {
        const bool root = !item->parent();
        const QString title = QString::fromStdString(root && m_account ? m_account->displayName() : item->displayName());
        QAction* action = menu->addAction(root ? accountIcon : folderIcon, title);
        action->setData(QVariant::fromValue(item));
        // The QPointer keeps a menu that outlives this controller from calling into it.
        QPointer<StorageWindowViewController> self(this);
        connect(action, &QAction::triggered, this, [self, action] {
            if (self)
                self->folderChangeMenuHandler(action);
        });
    }
    return menu;
}

void StorageWindowViewController::folderChangeMenuHandler(QAction* sender)
{
    if (!sender)
        return;
    const QVariant data = sender->data();
    // Any other payload is ignored; a chosen ancestor opens as a new history entry through
    // openFolder, not as a history move.
    if (data.canConvert<std::shared_ptr<StorageItem>>())
        openFolder(data.value<std::shared_ptr<StorageItem>>());
}

void StorageWindowViewController::changeAccount(Sender&, int index)
{
    if (!m_accessor)
        return;
    const auto accounts = m_accessor->accounts();
    // Out-of-range indices, including -1, and the shown account are ignored.
    if (index < 0 || index >= static_cast<int>(accounts.size()))
        return;
    const auto& account = accounts[static_cast<std::size_t>(index)];
    if (!account || (m_account && m_account->id() == account->id()))
        return;
    const std::string path = account->initialPath();
    // An empty stored path means no walk, and a bad path falls back to the root with an alert,
    // since the window is never closed for it here.
    openAccount(account, path.empty() ? std::nullopt : std::optional<std::string>(path), false);
}

void StorageWindowViewController::start()
{
    // Needs both a root and a path; openAccount sets them just before calling this.
    if (!m_rootStorageItem || !m_initialPath)
        return;
    // Names as stored when the window must close on a miss, else the names shown.
    auto mover = std::make_shared<StorageItemMover>(m_rootStorageItem, *m_initialPath, !m_closeIfInvalidInitialPath);
    m_initialPathMover = mover;
    m_state = State::movingInitialPath;
    QPointer<StorageWindowViewController> self(this);
    std::weak_ptr<StorageItemMover> weakMover = mover;
    // The callback holds only a QPointer and a weak pointer, so neither a deleted controller nor a
    // dropped mover receives the result.
    mover->execute([self, weakMover](std::shared_ptr<StorageItem> item, std::optional<StorageError> error) {
        const auto finished = weakMover.lock();
        if (self && finished)
            self->initialPathDidResolve(finished, item, error);
    });
    updateTitlebar();
}

void StorageWindowViewController::initialPathDidResolve(const std::shared_ptr<StorageItemMover>& mover,
                                                        const std::shared_ptr<StorageItem>& item,
                                                        const std::optional<StorageError>& error)
{
    // A result from a mover that was cancelled or replaced is dropped.
    if (!m_initialPathMover || m_initialPathMover != mover)
        return;
    std::shared_ptr<StorageItem> found = item;
    if (error) {
        if (m_closeIfInvalidInitialPath) {
            // No text for `nothing`: nothing is shown and the window stays.
            if (const auto message = StringManager::shared().errorText(error->code())) {
                QPointer<StorageWindowViewController> self(this);
                // The window closes only after the user dismisses the alert.
                showAlertSheet(QString::fromStdString(*message), QString::fromStdString(error->nativeMessage()), [self] {
                    if (self)
                        self->closeWindow();
                });
            }
            // Nothing is shown; the history and view registration stay as openAccount left them.
            found = nullptr;
        } else {
            showAlertSheet(text(StringID::errorMessageInvalidInitialFolder), QString());
            // The alert is shown and the root is used in place of the missing path.
            found = m_rootStorageItem;
        }
    }
    if (found) {
        if (found->isFolder()) {
            setCurrentStorageItem(found);
        } else {
            const auto parent = found->parent();
            setCurrentStorageItem(parent ? parent : m_rootStorageItem);
            if (StorageView* view = shownView())
                view->selectItem(found);
        }
        // History restarts with the shown folder as its first entry, so back is disabled at the
        // initial path.
        m_storageItemHistory =
            std::make_shared<StorageItemHistory>(std::make_shared<StorageItemHistory::Item>(m_currentStorageItem));
        registerShownView();
    }
    m_initialPathMover.reset();
    m_initialPath.reset();
    m_state = State::normal;
    updateTitlebar();
}

// Remembers the open height and toggles between it and 0. Open at 150 stores 150, sets 0 and turns
// m_queueButtonOn on. A second call sets 150 and turns it off.
void StorageWindowViewController::toggleQueuePanel()
{
    const int height = queueFrameHeightConstraint->constant();
    if (height != 0)
        m_queueHeight = height;
    queueFrameHeightConstraint->setConstant(height == 0 ? m_queueHeight : 0);
    m_queueButtonOn = queueFrameHeightConstraint->constant() == 0;
}

void StorageWindowViewController::queueButtonClicked()
{
    toggleQueuePanel();
    updateTitlebar();
}

void StorageWindowViewController::closeWindow()
{
    // Closes the top-level window only when this controller is inside one; a top-level controller
    // is left open.
    if (QWidget* top = window(); top && top != this)
        top->close();
}

// Opens a confirmation window for `name` and records it with `request` so
// closeConfirmOverwriteWindows can close it with the account.
void StorageWindowViewController::confirmOverwrite(const std::shared_ptr<StorageCopyRequestBase>& request,
                                                   const std::string& name, StorageCopyRequestDelegate::Answer answer)
{
    auto* confirmation = Window::loadWindow<ConfirmOverwriteWindow>(ConfirmOverwriteWindow::WINDOW_NAME, this);
    if (!confirmation) {
        // Without its window a copy must still get an answer.
        if (answer)
            answer(OverwriteConfirmResult::abort, false);
        return;
    }
    confirmation->setUp(m_confirmOverwriteWindowDelegate, QString::fromStdString(name), std::move(answer));
    // Shown first: its frame is known only then.
    confirmation->show();
    // Centres on the storage window. For a frame at 100,100 sized 800 x 600 and a 400 x 200
    // dialog, the dialog goes to 100 + (800 − 400) / 2 = 300 and 100 + (600 − 200) / 2 = 300.
    const QRect storage = window()->frameGeometry();
    const QSize size = confirmation->frameGeometry().size();
    confirmation->move(storage.x() + (storage.width() - size.width()) / 2,
                       storage.y() + (storage.height() - size.height()) / 2);
    confirmation->raise();
    confirmation->activateWindow();
    m_confirmOverwriteWindowInfos.push_back({confirmation, request});
}

void StorageWindowViewController::confirmOverwriteWindowWillClose(ConfirmOverwriteWindow& window)
{
    // Removes only the first entry for this window. While closeConfirmOverwriteWindows runs, the
    // list is already empty and nothing is removed.
    const auto found = std::find_if(m_confirmOverwriteWindowInfos.begin(), m_confirmOverwriteWindowInfos.end(),
                                    [&](const ConfirmOverwriteWindowInfo& info) { return info.window == &window; });
    if (found != m_confirmOverwriteWindowInfos.end())
        m_confirmOverwriteWindowInfos.erase(found);
}
