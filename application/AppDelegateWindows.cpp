// The storage and file-information windows: opening them in one cascade, and what their
// closing means for the accounts.
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

#include "application/AppDelegate.h"
#include "lib/Logger.h"
#include "lib/view/Window.h"
#include "storagewindow/StorageWindow.h"

namespace {

template <class W>
W* loadWindow(const char* name)
{
    W* window = Window::loadWindow<W>(QString::fromLatin1(name), nullptr);
    if (!window) {
        // Both are registered at initialize: a missing one is a build fault.
        applicationLog(std::string(AppDelegate::LOG) + ":no window " + name, Logger::LogLevel::error);
        // Ends the process instead of returning null, so every caller may use the window directly.
        std::abort();
    }
    return window;
}

template <class W>
void removeWindow(std::vector<QPointer<W>>& windows, const W* window)
{
    // Also drops entries whose window has already been destroyed, since a QPointer turns null
    // then.
    std::erase_if(windows, [window](const QPointer<W>& listed) { return !listed || listed.data() == window; });
}

template <class W>
std::vector<W*> listedWindows(const std::vector<QPointer<W>>& windows)
{
    std::vector<W*> list;
    for (const auto& window : windows)
        if (window)
            list.push_back(window.data());
    return list;
}

}  // namespace

// The first window keeps its own position and becomes the anchor. Each later window moves one step
// right and down from the previous one. If it would cross the right or bottom edge of the
// available area, it starts again at that area's top-left. For example, a window 800 wide whose
// next left is 300 on an area ending at 1000 wraps.
void AppDelegate::cascade(QWidget& window)
{
    if (!m_nextTopLeft) {
        m_nextTopLeft = window.pos();
        return;
    }
    QPoint next = *m_nextTopLeft + QPoint(CASCADE_STEP, CASCADE_STEP);
    if (const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize size = window.frameGeometry().size();
        // Only the right and bottom edges are checked, and the anchor is never reset when windows
        // close.
        if (next.x() + size.width() > available.x() + available.width() ||
            next.y() + size.height() > available.y() + available.height())
            next = available.topLeft();
    }
    m_nextTopLeft = next;
    window.move(next);
}

void AppDelegate::openStorageWindow(const std::shared_ptr<AccountInfo>& info, const std::optional<InitialPath>& position)
{
    auto* window = loadWindow<StorageWindow>(StorageWindow::WINDOW_NAME);
    cascade(*window);
    const auto self = shared_from_this();
    // Accessor and delegate are set before the account opens, so the controller can already reach
    // this delegate.
    window->setAccessor(std::weak_ptr<StorageWindowAccesor>(self));
    window->setDelegate(std::weak_ptr<StorageWindowDelegate>(self));
    window->setInitialPath(position ? std::optional<std::string>(position->path) : std::nullopt);
    // A window opened for a named file, not for a starting folder, closes if its path turns out to
    // be invalid.
    window->setCloseIfInvalidInitialPath(position && !position->isInitialFolder);
    window->setAccounts(connectedAccounts());
    window->viewController()->openAccount(info->account, window->initialPath(), window->closeIfInvalidInitialPath());
    window->show();
    window->raise();
    window->activateWindow();
    // Listed only after it shows, and then every window, this one included, gets the current
    // account list.
    m_storageWindows.emplace_back(window);
    updateStorageWindows();
}

void AppDelegate::storageWindowWillClose(StorageWindow& window)
{
    // Removed first, so the closing window does not count as showing its account below.
    removeWindow(m_storageWindows, &window);
    if (auto* controller = window.viewController())
        controller->close();

    // A window may have switched to another account without telling: every connected
    // account that no window shows any more goes.
    const auto remaining = storageWindows();
    for (const auto& account : connectedAccounts()) {
        const bool shown = std::any_of(remaining.begin(), remaining.end(), [&](StorageWindow* other) {
            const auto* controller = other->viewController();
            return controller && controller->account() && controller->account()->id() == account->id();
        });
        if (shown)
            continue;
        const auto info = accountInfo(*account);
        info->state = AccountState::disconnected;
        // The root is taken out and the field reset, so the record holds no root once the account
        // has been told to close it.
        const auto root = std::move(info->storageItem);
        info->storageItem.reset();
        if (root)
            info->account->close(root);
    }
    updateStorageWindows();
}

std::vector<StorageWindow*> AppDelegate::storageWindows() const { return listedWindows(m_storageWindows); }

void AppDelegate::showFileInformation(const std::shared_ptr<StorageItem>& item, const std::shared_ptr<Account>& account)
{
    // File-information windows are only listed; closing one has no effect on any account.
    auto* window = loadWindow<FileInformationWindow>(FileInformationWindow::WINDOW_NAME);
    cascade(*window);
    window->setUp(std::weak_ptr<FileInformationWindowDelegate>(shared_from_this()), item, account);
    window->show();
    window->raise();
    window->activateWindow();
    m_fileInformationWindows.emplace_back(window);
}

void AppDelegate::fileInformationWindowWillClose(FileInformationWindow* window)
{
    removeWindow(m_fileInformationWindows, window);
}

std::vector<FileInformationWindow*> AppDelegate::fileInformationWindows() const
{
    return listedWindows(m_fileInformationWindows);
}
