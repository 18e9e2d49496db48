#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <memory>

#include "account/Account.h"
#include "account/AccountFormControls.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storagewindow/SmallIcon.h"

namespace {

constexpr int SEARCH_FIELD_WIDTH = 180;

// The sort menu's items, top down, by the name that identifies each.
struct SortItem {
    StorageViewSortOrder order;
    StringID title;
};
constexpr SortItem SORT_ITEMS[] = {
    {StorageViewSortOrder::name, StringID::sortByName}, {StorageViewSortOrder::date, StringID::sortByDate},
    {StorageViewSortOrder::type, StringID::sortByType}, {StorageViewSortOrder::size, StringID::sortBySize},
    {StorageViewSortOrder::none, StringID::sortByNone},
};

QToolButton* makeButton(QWidget* parent, const char* name, const QIcon& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setAutoRaise(true);
    return button;
}

QToolButton* makeMenuButton(QWidget* parent, const char* name, const QIcon& icon)
{
    QToolButton* button = makeButton(parent, name, icon);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
    button->setMenu(menu);
    return button;
}

enum class Glyph { sort, action, search };

// A 16 x 16 line drawing in the text colour, so it follows light and dark palettes.
QIcon glyph(Glyph kind, const QColor& color)
{
    constexpr qreal scale = 2.0;  // drawn at twice the size for sharp edges on dense screens
    QPixmap pixmap(QSize(16, 16) * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
    switch (kind) {
    case Glyph::sort:
        // Lines shortening downwards.
        for (int line = 0; line < 4; ++line)
            painter.drawLine(QPointF(2, 3.5 + line * 3), QPointF(14 - line * 3, 3.5 + line * 3));
        break;
    case Glyph::action:
        // A cog: a ring with eight teeth.
        painter.drawEllipse(QPointF(8, 8), 3.5, 3.5);
        painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::FlatCap));
        for (int tooth = 0; tooth < 8; ++tooth) {
            painter.save();
            painter.translate(8, 8);
            painter.rotate(tooth * 45.0);
            painter.drawLine(QPointF(0, -4), QPointF(0, -6.5));
            painter.restore();
        }
        break;
    case Glyph::search:
        painter.drawEllipse(QPointF(6.5, 6.5), 4, 4);
        painter.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
        break;
    }
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    return QIcon(pixmap);
}

// The entry of the item's identifier; null for an item without one of the five.
const SortItem* sortItemOf(const QAction& item)
{
    const std::string identifier = item.objectName().toStdString();
    for (const auto& entry : SORT_ITEMS)
        if (storageViewSortOrderName(entry.order) == identifier)
            return &entry;
    return nullptr;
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

    backButton = makeButton(this, "backButton", style()->standardIcon(QStyle::SP_ArrowBack));
    forwardButton = makeButton(this, "forwardButton", style()->standardIcon(QStyle::SP_ArrowForward));
    // Segment 0 the icon view, segment 1 the list view; pictures, no texts.
    viewTypeSegmentedControl = new SegmentedControl(this, {QString(), QString()});
    viewTypeSegmentedControl->setObjectName(QStringLiteral("viewTypeSegmentedControl"));
    viewTypeSegmentedControl->segment(0)->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    viewTypeSegmentedControl->segment(1)->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    sortOrderButton = makeMenuButton(this, "sortOrderButton", QIcon());
    for (const auto& entry : SORT_ITEMS) {
        QAction* item = sortOrderButton->menu()->addAction(QString());
        item->setObjectName(QString::fromLatin1(storageViewSortOrderName(entry.order).data()));
        item->setCheckable(true);
    }
    actionButton = makeMenuButton(this, "actionButton", QIcon());
    // The pop-up's face: it stays first and is never listed.
    QAction* face = actionButton->menu()->addAction(QString());
    face->setObjectName(QStringLiteral("actionButtonFace"));
    face->setVisible(false);
    refreshButton = makeButton(this, "refreshButton", style()->standardIcon(QStyle::SP_BrowserReload));

    accountButton = new QComboBox(this);
    accountButton->setObjectName(QStringLiteral("accountButton"));
    accountButton->setIconSize(QSize(smallicon::SIDE, smallicon::SIDE));
    accountButton->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    searchField = new QLineEdit(this);
    searchField->setObjectName(QStringLiteral("searchField"));
    searchField->setClearButtonEnabled(true);
    m_searchIcon = searchField->addAction(QIcon(), QLineEdit::LeadingPosition);
    searchField->setFixedWidth(SEARCH_FIELD_WIDTH);

    addWidget(backButton);
    addWidget(forwardButton);
    addWidget(viewTypeSegmentedControl);
    addWidget(sortOrderButton);
    addWidget(actionButton);
    addWidget(refreshButton);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    addWidget(accountButton);
    addWidget(searchField);

    connect(backButton, &QToolButton::clicked, this, &StorageWindowTitlebarAccessoryViewController::backButtonClicked);
    connect(forwardButton, &QToolButton::clicked, this,
            &StorageWindowTitlebarAccessoryViewController::forwardButtonClicked);
    for (int segment = 0; segment < 2; ++segment)
        connect(viewTypeSegmentedControl->segment(segment), &QAbstractButton::clicked, this,
                &StorageWindowTitlebarAccessoryViewController::viewTypeSegmentedControlClicked);
    connect(refreshButton, &QToolButton::clicked, this,
            &StorageWindowTitlebarAccessoryViewController::refreshButtonClicked);
    // Every item of the sort menu, also one added later, reaches sortMenuItemSelected.
    connect(sortOrderButton->menu(), &QMenu::triggered, this,
            &StorageWindowTitlebarAccessoryViewController::sortMenuItemSelected);
    for (QMenu* menu : {sortOrderButton->menu(), actionButton->menu()})
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuWillOpen(menu); });
    connect(accountButton, &QComboBox::activated, this,
            &StorageWindowTitlebarAccessoryViewController::accountButtonMenuSelected);
    updateSortMenu();
    updateGlyphs();
}

void StorageWindowTitlebarAccessoryViewController::changeEvent(QEvent* event)
{
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateGlyphs();
}

void StorageWindowTitlebarAccessoryViewController::updateGlyphs()
{
    if (!m_searchIcon)
        return;  // a palette change while the controls are being made
    const QColor color = palette().color(QPalette::ButtonText);
    sortOrderButton->setIcon(glyph(Glyph::sort, color));
    actionButton->setIcon(glyph(Glyph::action, color));
    m_searchIcon->setIcon(glyph(Glyph::search, palette().color(QPalette::PlaceholderText)));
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

void StorageWindowTitlebarAccessoryViewController::menuWillOpen(QMenu* menu)
{
    if (menu == actionButton->menu())
        updateActionMenu();
    else if (menu == sortOrderButton->menu())
        updateSortMenu();
}

void StorageWindowTitlebarAccessoryViewController::updateSortMenu()
{
    const auto language = SystemInfos::effectiveLanguage();
    for (QAction* item : sortOrderButton->menu()->actions()) {
        const SortItem* entry = sortItemOf(*item);
        if (!entry)
            continue;
        item->setText(QString::fromStdString(StringManager::shared().string(language, entry->title)));
        item->setEnabled(true);
        item->setCheckable(true);
        item->setChecked(m_delegate && m_delegate->sortOrder(*this) == entry->order);
    }
}

void StorageWindowTitlebarAccessoryViewController::sortMenuItemSelected(QAction* item)
{
    const SortItem* entry = item ? sortItemOf(*item) : nullptr;
    if (entry && m_delegate)
        m_delegate->changeSortOrder(*this, entry->order);
}

void StorageWindowTitlebarAccessoryViewController::updateActionMenu()
{
    QMenu* menu = actionButton->menu();
    const std::unique_ptr<QMenu> commands(m_delegate ? m_delegate->actionMenu(*this) : nullptr);
    // The commands moved in last time are this menu's own: they go for good.
    while (menu->actions().size() >= 2) {
        QAction* last = menu->actions().last();
        menu->removeAction(last);
        if (last->parent() == menu)
            delete last;
    }
    if (!commands)
        return;
    for (QAction* command : commands->actions()) {
        commands->removeAction(command);
        command->setParent(menu);
        menu->addAction(command);
    }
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

void StorageWindowTitlebarAccessoryViewController::refreshButtonClicked()
{
    if (m_delegate)
        m_delegate->refresh(*this);
}

void StorageWindowTitlebarAccessoryViewController::accountButtonMenuSelected(int index)
{
    if (index != -1 && m_delegate)
        m_delegate->changeAccount(*this, index);
}
