#include "accountwindow/AccountListViewController.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "accountwindow/AccountWindowFeedbackWindow.h"
#include "accountwindow/HistoryStoreDelegateForwarder.h"
#include "accountwindow/Workspace.h"
#include "lib/Constants.h"
#include "lib/ImageManager.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/ViewUtil.h"
#include "lib/view/Window.h"
#include "platform/Dispatch.h"

namespace {

QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

}  // namespace

AccountListViewController::AccountListViewController(std::weak_ptr<AccountListViewControllerAccessor> accessor,
                                                     std::weak_ptr<AccountWindowApplication> application,
                                                     QWidget* parent)
    : ViewControllerBase(parent)
    , m_accessor(std::move(accessor))
    , m_application(std::move(application))
    , m_historyStoreDelegate(std::make_shared<HistoryStoreDelegateForwarder<AccountListViewController>>(this))
{
    setObjectName("AccountListViewController");

    m_titleView = new QWidget(this);
    m_titleView->setObjectName("titleView");
    auto* bar = new QHBoxLayout(m_titleView);
    bar->setContentsMargins(8, 6, 8, 6);

    m_segmentedControl = new QWidget(m_titleView);
    m_segmentedControl->setObjectName("accountHistorySegmentedControl");
    auto* segmentsLayout = new QHBoxLayout(m_segmentedControl);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    segmentsLayout->setSpacing(0);
    m_segments = new QButtonGroup(m_segmentedControl);
    m_segments->setExclusive(true);
    for (int index = 0; index < 2; ++index) {
        auto* segment = new QPushButton(m_segmentedControl);
        segment->setObjectName(QString("segment%1").arg(index));
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::NoFocus);
        segmentsLayout->addWidget(segment);
        m_segments->addButton(segment, index);
    }
    m_segments->button(0)->setChecked(true);
    connect(m_segments, &QButtonGroup::idClicked, this, &AccountListViewController::performClick);

    m_titleTextField = new QLabel(m_titleView);
    m_titleTextField->setObjectName("titleTextField");
    m_titleTextField->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleTextField->font();
    titleFont.setBold(true);
    m_titleTextField->setFont(titleFont);

    m_addButton = new QToolButton(m_titleView);
    m_addButton->setObjectName("addButton");
    m_addButton->setIcon(ImageManager::namedImage("AccountAddButtonImage"));
    m_addButton->setAutoRaise(true);
    connect(m_addButton, &QToolButton::clicked, this, &AccountListViewController::addButtonClicked);

    m_cancelButton = new QPushButton(m_titleView);
    m_cancelButton->setObjectName("cancelButton");
    connect(m_cancelButton, &QPushButton::clicked, this, &AccountListViewController::cancelButtonClicked);

    m_removeAllButton = new QPushButton(m_titleView);
    m_removeAllButton->setObjectName("removeAllButton");
    connect(m_removeAllButton, &QPushButton::clicked, this, &AccountListViewController::removeAllButtonClicked);

    m_actionButton = new QToolButton(m_titleView);
    m_actionButton->setObjectName("actionButton");
    m_actionButton->setIcon(QIcon::fromTheme("open-menu-symbolic", QIcon::fromTheme("preferences-system")));
    m_actionButton->setPopupMode(QToolButton::InstantPopup);
    m_actionButton->setAutoRaise(true);
    m_actionMenu = new QMenu(m_actionButton);
    m_actionMenu->setObjectName("actionMenu");
    for (MenuItem item : {MenuItem::preferences, MenuItem::viewLogFile, MenuItem::about, MenuItem::feedback,
                          MenuItem::quit}) {
        QAction* action = m_actionMenu->addAction(QString());
        connect(action, &QAction::triggered, this, [this, item] { menuSelected(item); });
    }
    m_actionButton->setMenu(m_actionMenu);

    bar->addWidget(m_segmentedControl);
    bar->addWidget(m_titleTextField);
    bar->addStretch(1);
    bar->addWidget(m_addButton);
    bar->addWidget(m_cancelButton);
    bar->addWidget(m_removeAllButton);
    bar->addWidget(m_actionButton);

    // Laid out by hand: the views stand beside one another and slide in.
    m_contentView = new QWidget(this);
    m_contentView->setObjectName("contentView");
    m_contentView->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleView);
    layout->addWidget(m_contentView, 1);

    m_accountListView = new AccountListView(this, m_contentView);
    m_accountListView->setObjectName("accountListView");
    m_historyListView = new HistoryListView(this, m_contentView);
    m_historyListView->setObjectName("historyListView");
    m_newAccountListView = new NewAccountListView(this, m_contentView);
    m_newAccountListView->setObjectName("newAccountListView");
    layoutContent();

    m_titleTextField->hide();
    m_removeAllButton->hide();
    m_cancelButton->hide();
    m_accountListView->tableView()->reloadData();
    updateTexts();
    updateRemoveAllButton();
}

QSize AccountListViewController::sizeHint() const
{
    return ViewControllerBase::sizeHint().expandedTo(QSize(340, 460));
}

AccountListViewController::~AccountListViewController()
{
    // A form or feedback window still open goes with the window; neither may call back.
    if (m_feedbackWindow)
        m_feedbackWindow->close();
    delete m_accountEditView.data();
    delete m_newAccountListView;
    delete m_historyListView;
    delete m_accountListView;
}

QAbstractButton* AccountListViewController::segment(int index) const
{
    return m_segments->button(index);
}

bool AccountListViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_contentView && event->type() == QEvent::Resize)
        layoutContent();
    return ViewControllerBase::eventFilter(watched, event);
}

void AccountListViewController::place(QWidget* view, Place where)
{
    const QRect bounds = m_contentView->rect();
    const int x = where == Place::origin ? 0 : where == Place::left ? -bounds.width() : bounds.width();
    view->setGeometry(QRect(QPoint(x, 0), bounds.size()));
}

void AccountListViewController::layoutContent()
{
    if (m_switching) {
        m_resizedWhileSwitching = true;
        return;
    }
    place(m_accountListView, m_mode == Mode::account ? Place::origin : Place::left);
    place(m_historyListView, m_mode == Mode::history ? Place::origin : Place::right);
    place(m_newAccountListView,
          m_mode == Mode::newAccount || m_mode == Mode::createAccount ? Place::origin : Place::right);
    if (m_accountEditView) {
        place(m_accountEditView,
              m_mode == Mode::createAccount || m_mode == Mode::editAccount ? Place::origin : Place::right);
        m_accountEditView->raise();
    }
}

void AccountListViewController::resizeKeepingPlaces()
{
    for (QWidget* view : m_contentView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        place(view, view->x() < 0 ? Place::left : view->x() > 0 ? Place::right : Place::origin);
}

void AccountListViewController::setControlsShown(std::initializer_list<QWidget*> controls, bool shown)
{
    for (QWidget* control : controls)
        control->setVisible(shown);
}

namespace {

// A list takes the focus in its table, a form in its first field.
void focus(QWidget* view)
{
    if (auto* form = qobject_cast<AccountEditView*>(view))
        form->becomeFirstResponder();
    else if (auto* list = dynamic_cast<TableViewBaseCore*>(view))
        list->tableView()->setFocus();
    else
        view->setFocus();
}

}  // namespace

bool AccountListViewController::becomeFirstResponder()
{
    QWidget* view = nullptr;
    switch (m_mode) {
    case Mode::history:
        view = m_historyListView;
        break;
    case Mode::newAccount:
        view = m_newAccountListView;
        break;
    case Mode::createAccount:
    case Mode::editAccount:
        view = m_accountEditView;
        break;
    case Mode::account:
        view = m_accountListView;
        break;
    }
    focus(view ? view : this);
    return true;
}

void AccountListViewController::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    const Mode from = m_mode;
    const auto is = [from, mode](Mode a, Mode b) { return from == a && mode == b; };
    QWidget* const segments = m_segmentedControl;
    QWidget* const title = m_titleTextField;
    QWidget* const add = m_addButton;
    QWidget* const cancel = m_cancelButton;
    QWidget* const removeAll = m_removeAllButton;
    // The switch is immediate: the before controls, the focus, the moves and the fades
    // happen at once; the completion (locks, the form's end, the last control states)
    // follows once the mode is set.
    std::function<void()> completion;
    // Showing and hiding controls can resize the content area at once; the views keep
    // the places the switch gives them, at the new size.
    m_switching = true;
    m_resizedWhileSwitching = false;

    if (is(Mode::account, Mode::history) || is(Mode::history, Mode::account)) {
        const bool toHistory = mode == Mode::history;
        add->show();
        focus(toHistory ? static_cast<QWidget*>(m_historyListView) : m_accountListView);
        place(m_accountListView, toHistory ? Place::left : Place::origin);
        place(m_historyListView, toHistory ? Place::origin : Place::right);
        add->setVisible(!toHistory);
        removeAll->setVisible(toHistory);
        completion = [this, toHistory, add, removeAll] {
            segment(toHistory ? 1 : 0)->setChecked(true);
            add->setVisible(!toHistory);
            removeAll->setVisible(toHistory);
        };
    } else if (is(Mode::account, Mode::newAccount) || is(Mode::newAccount, Mode::account)) {
        const bool toNew = mode == Mode::newAccount;
        setControlsShown({segments, title, add, cancel}, true);
        m_titleTextField->setText(text(StringID::newAccountTitle));
        focus(toNew ? static_cast<QWidget*>(m_newAccountListView) : m_accountListView);
        place(m_newAccountListView, toNew ? Place::origin : Place::right);
        place(m_accountListView, toNew ? Place::left : Place::origin);
        setControlsShown({segments, add}, !toNew);
        setControlsShown({title, cancel}, toNew);
        completion = [=, this] {
            setControlsShown({segments, add}, !toNew);
            setControlsShown({title, cancel}, toNew);
        };
    } else if (is(Mode::newAccount, Mode::createAccount)) {
        focus(m_accountEditView);
        if (m_accountEditView)
            place(m_accountEditView, Place::origin);
        place(m_newAccountListView, Place::right);
        completion = [this] {
            lockPopover();
            queueConnectedAccountAlert();
        };
    } else if (is(Mode::createAccount, Mode::newAccount)) {
        focus(m_newAccountListView);
        if (m_accountEditView)
            place(m_accountEditView, Place::right);
        place(m_newAccountListView, Place::origin);
        completion = [this] {
            dropForm();
            unlockPopover();
        };
    } else if (is(Mode::createAccount, Mode::account)) {
        setControlsShown({segments, title, add, cancel}, true);
        focus(m_accountListView);
        place(m_accountListView, Place::origin);
        if (m_accountEditView)
            place(m_accountEditView, Place::right);
        place(m_newAccountListView, Place::right);
        setControlsShown({segments, add}, true);
        setControlsShown({title, cancel}, false);
        completion = [=, this] {
            dropForm();
            unlockPopover();
            setControlsShown({title, cancel}, false);
        };
    } else if (is(Mode::account, Mode::editAccount) || is(Mode::editAccount, Mode::account)) {
        const bool toForm = mode == Mode::editAccount;
        setControlsShown({segments, title, add, cancel}, true);
        m_titleTextField->setText(text(StringID::editAccountTitle));
        focus(toForm ? static_cast<QWidget*>(m_accountEditView) : m_accountListView);
        if (m_accountEditView)
            place(m_accountEditView, toForm ? Place::origin : Place::right);
        place(m_accountListView, toForm ? Place::left : Place::origin);
        setControlsShown({segments, add}, !toForm);
        setControlsShown({title, cancel}, toForm);
        completion = [=, this] {
            if (toForm) {
                lockPopover();
                queueConnectedAccountAlert();
            } else {
                dropForm();
                unlockPopover();
            }
            setControlsShown({segments, add}, !toForm);
            setControlsShown({title, cancel}, toForm);
        };
    }

    m_mode = mode;
    updateRemoveAllButton();
    if (completion)
        completion();
    m_switching = false;
    if (m_resizedWhileSwitching)
        resizeKeepingPlaces();
}

void AccountListViewController::addForm(std::unique_ptr<AccountEditView> form)
{
    AccountEditView* view = form.release();
    view->setParent(m_contentView);
    // The form covers the list of kinds beneath it.
    view->setAutoFillBackground(true);
    place(view, Place::right);
    view->show();
    view->raise();
    m_accountEditView = view;
}

void AccountListViewController::dropForm()
{
    // The form may be the caller (editDidFinish runs inside it): it goes once control
    // is back in the event loop.
    AccountEditView* form = m_accountEditView;
    m_accountEditView = nullptr;
    if (!form)
        return;
    form->hide();
    form->setParent(nullptr);
    form->deleteLater();
}

void AccountListViewController::queueConnectedAccountAlert()
{
    if (!m_accountEditView || !m_accountEditView->editConnectedAccount())
        return;
    platform::DispatchQueue::main()->async([form = QPointer<AccountEditView>(m_accountEditView)] {
        if (form)
            form->showConnectedAccountAlert();
    });
}

void AccountListViewController::lockPopover()
{
    if (auto accessor = m_accessor.lock())
        accessor->lockPopover();
}

void AccountListViewController::unlockPopover()
{
    if (auto accessor = m_accessor.lock())
        accessor->unlockPopover();
}

void AccountListViewController::accountInserted(int row)
{
    TableViewBaseTableView* table = m_accountListView->tableView();
    table->insertRows(row, 1, TableViewBaseTableView::RowAnimation::fade);
    table->scrollRowToVisible(row);
    table->selectRowIndexes({row}, false);
}

void AccountListViewController::accountUpdated(int row)
{
    TableViewBaseTableView* table = m_accountListView->tableView();
    table->reloadData();
    table->scrollRowToVisible(row);
    table->selectRowIndexes({row}, false);
}

void AccountListViewController::accountRemoved(int row)
{
    m_accountListView->tableView()->removeRows(row, 1, TableViewBaseTableView::RowAnimation::fade);
}

void AccountListViewController::updateTexts()
{
    segment(0)->setText(text(StringID::accountViewAcountTitle));
    segment(1)->setText(text(StringID::accountViewHistoryTitle));
    updateTitle();
    m_cancelButton->setText(text(StringID::cancelButtonTitle));
    m_removeAllButton->setText(text(StringID::removeAllButtonTitle));
    const StringID items[] = {StringID::accountViewMenuPreferences, StringID::accountViewMenuViewLogFile,
                              StringID::accountViewMenuAboutQuillmere, StringID::accountViewMenuFeedback,
                              StringID::accountViewMenuQuitQuillmere};
    const QList<QAction*> actions = m_actionMenu->actions();
    for (qsizetype index = 0; index < actions.size() && index < qsizetype(std::size(items)); ++index)
        actions[index]->setText(text(items[index]));
    m_accountListView->tableView()->reloadData();
    m_historyListView->tableView()->reloadData();
    m_newAccountListView->tableView()->reloadData();
    if (m_accountEditView)
        m_accountEditView->updateTexts();
    if (auto* feedback = dynamic_cast<AccountWindowFeedbackWindow*>(m_feedbackWindow.data()))
        feedback->updateTexts();
}

void AccountListViewController::updateTitle()
{
    switch (m_mode) {
    case Mode::newAccount:
    case Mode::createAccount:
        m_titleTextField->setText(text(StringID::newAccountTitle));
        break;
    case Mode::editAccount:
        m_titleTextField->setText(text(StringID::editAccountTitle));
        break;
    case Mode::account:
    case Mode::history:
        m_titleTextField->clear();
        break;
    }
}

void AccountListViewController::updateRemoveAllButton()
{
    m_removeAllButton->setEnabled(m_mode == Mode::history && !histories().empty());
}

void AccountListViewController::showAlert(StringID id)
{
    showAlertSheet(text(id), QString());
}

void AccountListViewController::showEditView(const std::shared_ptr<Account>& account)
{
    // A form only opens over the account list; anywhere else it could never be left.
    if (!account || m_mode != Mode::account)
        return;
    addForm(account->makeEditView(this));
    setMode(Mode::editAccount);
}

void AccountListViewController::performClick(int segmentIndex)
{
    if (m_mode != Mode::account && m_mode != Mode::history)
        return;
    setMode(segmentIndex != 0 ? Mode::history : Mode::account);
}

void AccountListViewController::addButtonClicked()
{
    if (m_mode == Mode::account)
        setMode(Mode::newAccount);
}

void AccountListViewController::cancelButtonClicked()
{
    switch (m_mode) {
    case Mode::editAccount:
    case Mode::newAccount:
        setMode(Mode::account);
        break;
    case Mode::createAccount:
        setMode(Mode::newAccount);
        break;
    case Mode::account:
    case Mode::history:
        break;
    }
}

void AccountListViewController::removeAllButtonClicked()
{
    if (m_mode != Mode::history || m_closed)
        return;
    ViewUtil::showConfirmSheet(text(StringID::confirmRemoveAllHistoies), this,
                               [self = QPointer<AccountListViewController>(this)](bool ok) {
                                   if (!ok || !self)
                                       return;
                                   if (auto accessor = self->m_accessor.lock())
                                       accessor->removeAllHistories();
                               });
}

void AccountListViewController::menuSelected(MenuItem item)
{
    const auto application = m_application.lock();
    switch (item) {
    case MenuItem::preferences:
        if (application)
            application->showPreferences();
        break;
    case MenuItem::viewLogFile:
        viewLogFile();
        break;
    case MenuItem::about:
        if (application)
            application->showAbout();
        break;
    case MenuItem::feedback:
        showFeedbackWindow();
        break;
    case MenuItem::quit:
        if (application)
            application->terminate();
        break;
    }
}

void AccountListViewController::viewLogFile()
{
    const std::string folder = SystemInfos::createDirectory(SystemInfos::applicationDataPath() + LOG_FOLDER);
    const std::string file = folder + LOG_FILE_NAME;
    Workspace& workspace = Workspace::shared();
    if (!workspace.openFile(file))
        workspace.selectFile(file, folder);
}

void AccountListViewController::showFeedbackWindow()
{
    if (!m_feedbackWindow) {
        QWidget* window = Window::loadWindowController("FeedbackWindow");
        if (!window)
            return;
        auto* feedback = dynamic_cast<AccountWindowFeedbackWindow*>(window);
        if (!feedback) {
            window->close();
            return;
        }
        m_feedbackWindow = window;
        feedback->setUp(this->window(), [self = QPointer<AccountListViewController>(this)] {
            if (self)
                self->m_feedbackWindow = nullptr;
        });
    }
    m_feedbackWindow->show();
    m_feedbackWindow->raise();
    m_feedbackWindow->activateWindow();
}

// AccountListViewAccessor

std::vector<std::shared_ptr<Account>> AccountListViewController::accounts()
{
    const auto application = m_application.lock();
    return application ? application->accounts() : std::vector<std::shared_ptr<Account>>{};
}

AccountState AccountListViewController::accountState(const Account& account)
{
    const auto application = m_application.lock();
    return application ? application->accountState(account) : AccountState::disconnected;
}

void AccountListViewController::openAccount(std::shared_ptr<Account> account)
{
    if (auto application = m_application.lock())
        application->openAccount(std::move(account), std::nullopt, false, {});
}

void AccountListViewController::removeAccount(std::shared_ptr<Account> account)
{
    if (auto application = m_application.lock())
        application->removeAccount(std::move(account));
}

void AccountListViewController::reorderAccounts(std::vector<std::shared_ptr<Account>> accounts)
{
    if (auto accessor = m_accessor.lock())
        accessor->reorderAccounts(std::move(accounts));
}

// NewAccountListViewAccessor

void AccountListViewController::beginCreateAccount(std::shared_ptr<AccountCreator> creator)
{
    // A form only opens over the list of kinds; a second one would never be left.
    if (!creator || m_mode != Mode::newAccount)
        return;
    addForm(creator->makeEditView(this));
    setMode(Mode::createAccount);
}

// HistoryListViewAccessor

std::vector<std::shared_ptr<History>> AccountListViewController::histories()
{
    const auto application = m_application.lock();
    return application ? application->histories() : std::vector<std::shared_ptr<History>>{};
}

std::shared_ptr<Account> AccountListViewController::accountOfHistory(const std::string& accountID)
{
    for (const auto& account : accounts())
        if (account->id() == accountID)
            return account;
    return nullptr;
}

// AccountEditViewAccessor

void AccountListViewController::addAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion)
{
    if (auto application = m_application.lock())
        application->createAccount(std::move(account));
    platform::DispatchQueue::main()->async(
        [self = QPointer<AccountListViewController>(this), completion = std::move(completion)] {
            if (self && completion)
                completion(true);
        });
}

void AccountListViewController::updateAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion)
{
    if (auto application = m_application.lock())
        application->updateAccount(std::move(account));
    platform::DispatchQueue::main()->async(
        [self = QPointer<AccountListViewController>(this), completion = std::move(completion)] {
            if (self && completion)
                completion(true);
        });
}

void AccountListViewController::editDidFinish(AccountEditView*)
{
    setMode(Mode::account);
}

bool AccountListViewController::isAccountConnected(const Account& account)
{
    const auto application = m_application.lock();
    return application && application->accountState(account) != AccountState::disconnected;
}

void AccountListViewController::presentSheet(ViewControllerBase* sheet)
{
    sheet->presentAsSheet(this);
}

void AccountListViewController::openSignUpPage(ZephraAccountType type)
{
    if (auto application = m_application.lock())
        application->openSignUpPage(type);
}
