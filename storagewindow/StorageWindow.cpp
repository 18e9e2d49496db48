#include "storagewindow/StorageWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include "lib/ImageManager.h"
#include "lib/KeyCode.h"
#include "lib/view/Window.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "storagewindow/StorageWindowViewController.h"

void StorageWindow::registerWindow()
{
    Window::registerWindow(QString::fromLatin1(WINDOW_NAME), [](QObject*) { return std::make_unique<StorageWindow>(); });
}

StorageWindow::StorageWindow(QWidget* parent, StorageWindowViewController* controller)
    : WindowBase(parent), m_pathAccessor(std::make_shared<StorageWindowPathAccessor>())
{
    setObjectName(QString::fromLatin1(WINDOW_NAME));
    if (!controller)
        controller = new StorageWindowViewController();
    controller->setParent(this);
    m_viewController = controller;
    setCentralWidget(controller);
    auto* titlebar = new StorageWindowTitlebarAccessoryViewController(this);
    addToolBar(Qt::TopToolBarArea, titlebar);
    controller->setAccessor(this);
    controller->setTitlebarAccessory(titlebar);
    // The first folder view exists before any account is shown.
    controller->setViewType(StorageViewType::list);
    m_titlebarAccessory = titlebar;
    titlebar->setDelegate(controller);

    // The logo button, whose pop-up lists the shown folder's path. It is a plain
    // button, so nothing can be dragged from it.
    m_documentIconButton = new QToolButton(titlebar);
    m_documentIconButton->setObjectName(QStringLiteral("documentIconButton"));
    m_documentIconButton->setIcon(ImageManager::namedImage(LOGO_IMAGE_NAME));
    m_documentIconButton->setAutoRaise(true);
    m_documentIconButton->setPopupMode(QToolButton::InstantPopup);
    m_pathMenu = new QMenu(m_documentIconButton);
    m_documentIconButton->setMenu(m_pathMenu);
    connect(m_pathMenu, &QMenu::aboutToShow, this, &StorageWindow::fillPathMenu);
    titlebar->insertWidget(titlebar->actions().value(0), m_documentIconButton);
    QWidget::setWindowTitle(QString());
}

void StorageWindow::setAccessor(std::weak_ptr<StorageWindowAccesor> accessor)
{
    m_pathAccessor->setAccessor(accessor);
    m_accessor = std::move(accessor);
}

void StorageWindow::setAccounts(std::vector<std::shared_ptr<Account>> accounts)
{
    m_pathAccessor->setAccounts(std::move(accounts));
}

std::shared_ptr<StorageItem> StorageWindow::rootStorageItem(const std::shared_ptr<Account>& account) const
{
    return m_pathAccessor->rootStorageItem(account);
}

void StorageWindow::setWindowTitle(const std::optional<std::string>& title)
{
    QWidget::setWindowTitle(QString::fromStdString(title.value_or(std::string())));
}

std::shared_ptr<StorageRequestQueue> StorageWindow::storageRequestQueue(const std::shared_ptr<Account>& account) const
{
    const auto accessor = m_accessor.lock();
    return accessor ? accessor->storageRequestQueue(account) : nullptr;
}

std::shared_ptr<StorageWindowState> StorageWindow::windowState(const std::shared_ptr<Account>& account) const
{
    const auto accessor = m_accessor.lock();
    return accessor ? accessor->windowState(account) : nullptr;
}

void StorageWindow::showFileInformation(const std::shared_ptr<StorageItem>& item, const std::shared_ptr<Account>& account)
{
    if (const auto accessor = m_accessor.lock())
        accessor->showFileInformation(item, account);
}

void StorageWindow::fillPathMenu()
{
    m_pathMenu->clear();
    if (!m_viewController)
        return;
    std::unique_ptr<QMenu> path(m_viewController->pathMenu());
    if (!path)
        return;
    for (QAction* action : path->actions()) {
        path->removeAction(action);
        action->setParent(m_pathMenu);
        m_pathMenu->addAction(action);
    }
}

void StorageWindow::keyPressEvent(QKeyEvent* event)
{
    // Exactly Control of the four; the keypad flag and the like are ignored. Keys are
    // compared by key code: under Control the event's text is a control character.
    constexpr Qt::KeyboardModifiers considered =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    StorageWindowViewController* controller = m_viewController;
    if (!controller || (event->modifiers() & considered) != Qt::ControlModifier) {
        WindowBase::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case KeyCode::forwardDelete:
        controller->removeSelected();
        break;
    case Qt::Key_1:
        controller->setViewType(StorageViewType::icon);
        break;
    case Qt::Key_2:
        controller->setViewType(StorageViewType::list);
        break;
    case Qt::Key_BracketLeft:
        controller->goBack();
        break;
    case Qt::Key_BracketRight:
        controller->goForward();
        break;
    case Qt::Key_R:
        controller->refresh();
        break;
    case Qt::Key_O:
        controller->openSelected();
        break;
    case Qt::Key_I:
        controller->showInformation();
        break;
    case Qt::Key_N:
        controller->newFolder();
        break;
    default:
        WindowBase::keyPressEvent(event);
        return;
    }
    event->accept();
}

void StorageWindow::closeEvent(QCloseEvent* event)
{
    WindowBase::closeEvent(event);
    if (!event->isAccepted() || m_closeTold)
        return;
    m_closeTold = true;
    if (const auto delegate = m_delegate.lock())
        delegate->storageWindowWillClose(*this);
}
