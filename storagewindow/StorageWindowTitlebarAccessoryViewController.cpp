#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QStyle>
#include <QToolButton>

#include "account/Account.h"
#include "account/AccountFormControls.h"
#include "storagewindow/SmallIcon.h"

namespace {

QToolButton* makeButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
}

}  // namespace

StorageWindowTitlebarAccessoryViewController::StorageWindowTitlebarAccessoryViewController(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("titlebarAccessory"));
    setMovable(false);
    setFloatable(false);
    // A title bar cannot be hidden from the window's context menu.
    toggleViewAction()->setEnabled(false);
    toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::PreventContextMenu);

    backButton = makeButton(this, "backButton", QStyle::SP_ArrowBack);
    forwardButton = makeButton(this, "forwardButton", QStyle::SP_ArrowForward);
    // Segment 0 the icon view, segment 1 the list view; pictures, no texts.
    viewTypeSegmentedControl = new SegmentedControl(this, {QString(), QString()});
    viewTypeSegmentedControl->setObjectName(QStringLiteral("viewTypeSegmentedControl"));
    viewTypeSegmentedControl->segment(0)->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    viewTypeSegmentedControl->segment(1)->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    accountButton = new QComboBox(this);
    accountButton->setObjectName(QStringLiteral("accountButton"));
    accountButton->setIconSize(QSize(smallicon::SIDE, smallicon::SIDE));
    accountButton->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    addWidget(backButton);
    addWidget(forwardButton);
    addWidget(viewTypeSegmentedControl);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    addWidget(accountButton);

    connect(backButton, &QToolButton::clicked, this, &StorageWindowTitlebarAccessoryViewController::backButtonClicked);
    connect(forwardButton, &QToolButton::clicked, this,
            &StorageWindowTitlebarAccessoryViewController::forwardButtonClicked);
    for (int segment = 0; segment < 2; ++segment)
        connect(viewTypeSegmentedControl->segment(segment), &QAbstractButton::clicked, this,
                &StorageWindowTitlebarAccessoryViewController::viewTypeSegmentedControlClicked);
    connect(accountButton, &QComboBox::activated, this,
            &StorageWindowTitlebarAccessoryViewController::accountButtonMenuSelected);
}

void StorageWindowTitlebarAccessoryViewController::setAccounts(const std::vector<std::shared_ptr<Account>>& accounts,
                                                                const std::shared_ptr<Account>& current)
{
    accountButton->clear();
    int currentIndex = -1;
    for (const auto& account : accounts) {
        if (currentIndex < 0 && current && account->id() == current->id())
            currentIndex = accountButton->count();
        accountButton->addItem(smallicon::make(account->image()), QString::fromStdString(account->displayName()));
    }
    accountButton->setCurrentIndex(currentIndex);
}

void StorageWindowTitlebarAccessoryViewController::backButtonClicked()
{
    if (m_delegate)
        m_delegate->goBack(*this);
}

void StorageWindowTitlebarAccessoryViewController::forwardButtonClicked()
{
    if (m_delegate)
        m_delegate->goForward(*this);
}

void StorageWindowTitlebarAccessoryViewController::viewTypeSegmentedControlClicked()
{
    if (m_delegate)
        m_delegate->changeViewType(*this, viewTypeSegmentedControl->selectedSegment() == 0 ? StorageViewType::icon
                                                                                            : StorageViewType::list);
}

void StorageWindowTitlebarAccessoryViewController::accountButtonMenuSelected(int index)
{
    if (index != -1 && m_delegate)
        m_delegate->changeAccount(*this, index);
}
