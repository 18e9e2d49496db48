#include "storagewindow/FileInformationWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "account/Account.h"
#include "lib/FileInfo.h"
#include "lib/ImageManager.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/Window.h"
#include "storage/StorageItem.h"
#include "storage/StorageRequest.h"

namespace {

constexpr int ICON_SIZE = 64;
constexpr int PANE_INDENT = 22;
// A long object key must not stretch the window across the screen; the field scrolls.
constexpr int URL_TEXT_MAX_WIDTH = 460;
constexpr int URL_TEXT_MIN_WIDTH = 120;

QString text(StringID id, const StringManager::Replacements& replacements = {})
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id, replacements));
}

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Item and account names come from outside: never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Both off means "no permission known", which a radio group would not allow; the
// window's actions keep each pair exclusive.
QRadioButton* radio(QWidget* parent)
{
    auto* button = new QRadioButton(parent);
    button->setAutoExclusive(false);
    return button;
}

QGridLayout* paneGrid(QWidget* body)
{
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(PANE_INDENT, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    return grid;
}

QProgressBar* spinner(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 1);
    bar->setTextVisible(false);
    bar->setFixedSize(48, 10);
    bar->hide();
    return bar;
}

}  // namespace

FileInformationWindow::FileInformationWindow(QWidget* parent)
    : WindowBase(parent)
{
    buildControls();
}

FileInformationWindow::~FileInformationWindow() = default;

void FileInformationWindow::registerWindow()
{
    Window::registerWindow(QString::fromLatin1(WINDOW_NAME),
                           [](QObject*) { return std::make_unique<FileInformationWindow>(); });
}

QWidget* FileInformationWindow::makePane(Pane& pane, QToolButton*& button, QLabel*& title, QWidget*& body)
{
    auto* base = new QWidget(centralWidget());
    auto* column = new QVBoxLayout(base);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    button = new QToolButton(base);
    button->setCheckable(true);
    button->setChecked(true);
    button->setAutoRaise(true);
    button->setArrowType(Qt::DownArrow);
    button->setFixedSize(16, 16);
    connect(button, &QToolButton::toggled, button,
            [button](bool on) { button->setArrowType(on ? Qt::DownArrow : Qt::RightArrow); });
    title = plainLabel(base);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(button);
    header->addWidget(title, 1);
    column->addLayout(header);

    body = new QWidget(base);
    pane.opacity = new QGraphicsOpacityEffect(body);
    pane.opacity->setOpacity(1.0);
    body->setGraphicsEffect(pane.opacity);
    column->addWidget(body);

    pane.button = button;
    pane.body = body;
    return base;
}

void FileInformationWindow::buildControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // The window follows its panes as they fold.
    column->setSizeConstraint(QLayout::SetFixedSize);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Icon, name, size, date.
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    fileIconImageView = new QLabel(central);
    fileIconImageView->setFixedSize(ICON_SIZE, ICON_SIZE);
    fileIconImageView->setAlignment(Qt::AlignCenter);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(2);
    fileNameLabel = plainLabel(central);
    QFont nameFont = fileNameLabel->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.15);
    fileNameLabel->setFont(nameFont);
    fileNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileSizeLabel = plainLabel(central);
    creationDateLabel = plainLabel(central);
    facts->addStretch(1);
    facts->addWidget(fileNameLabel);
    facts->addWidget(fileSizeLabel);
    facts->addWidget(creationDateLabel);
    facts->addStretch(1);
    top->addWidget(fileIconImageView, 0, Qt::AlignTop);
    top->addLayout(facts, 1);
    column->addLayout(top);

    buildACLPane(column);
    buildWebURLPane(column);
    buildInformationPane(column);
    column->addStretch(1);
    connectActions();

    // Nothing is known before setUp: every control that acts stays off.
    updateACLPane();
}

void FileInformationWindow::buildACLPane(QVBoxLayout* column)
{
    aclConfigrationBaseView = makePane(m_aclConfigrationPain, aclConfigrationDisclosureButton, aclConfigrationLabel,
                                       aclConfigrationPainView);
    auto* acl = paneGrid(aclConfigrationPainView);
    aclPrivateRadioButton = radio(aclConfigrationPainView);
    aclPublicRadioButton = radio(aclConfigrationPainView);
    aclPrivateProgressIndicator = spinner(aclConfigrationPainView);
    aclPublicProgressIndicator = spinner(aclConfigrationPainView);
    aclApplyButton = new QPushButton(aclConfigrationPainView);
    acl->addWidget(aclPrivateRadioButton, 0, 0);
    acl->addWidget(aclPrivateProgressIndicator, 0, 1);
    acl->addWidget(aclPublicRadioButton, 1, 0);
    acl->addWidget(aclPublicProgressIndicator, 1, 1);
    acl->setColumnStretch(2, 1);
    acl->addWidget(aclApplyButton, 1, 3, Qt::AlignRight);
    column->addWidget(aclConfigrationBaseView);
}

void FileInformationWindow::buildWebURLPane(QVBoxLayout* column)
{
    webURLBaseView = makePane(m_webURLPain, webURLDisclosureButton, webURLLabel, webURLPainView);
    auto* web = paneGrid(webURLPainView);
    auto* schemes = new QHBoxLayout;
    schemes->setSpacing(16);
    webURLHTTPSRadioButton = radio(webURLPainView);
    webURLHTTPRadioButton = radio(webURLPainView);
    // Scheme names, the same in every language.
    webURLHTTPSRadioButton->setText(QStringLiteral("HTTPS"));
    webURLHTTPRadioButton->setText(QStringLiteral("HTTP"));
    schemes->addWidget(webURLHTTPSRadioButton);
    schemes->addWidget(webURLHTTPRadioButton);
    schemes->addStretch(1);
    webURLText = new QLineEdit(webURLPainView);
    webURLText->setReadOnly(true);
    webURLCopyButton = new QPushButton(webURLPainView);
    web->addLayout(schemes, 0, 0, 1, 2);
    web->addWidget(webURLText, 1, 0);
    web->addWidget(webURLCopyButton, 1, 1);
    web->setColumnStretch(0, 1);
    column->addWidget(webURLBaseView);
}

void FileInformationWindow::buildInformationPane(QVBoxLayout* column)
{
    infomationBaseView = makePane(m_informationPain, informationDisclosureButton, informationTitleLabel,
                                  informationPainView);
    auto* info = paneGrid(informationPainView);
    informationTypeLabel = plainLabel(informationPainView);
    informationSizeLabel = plainLabel(informationPainView);
    informationPlaceLabel = plainLabel(informationPainView);
    informationTypeText = plainLabel(informationPainView);
    informationSizeText = plainLabel(informationPainView);
    informationPlaceText = plainLabel(informationPainView);
    const std::pair<QLabel*, QLabel*> rows[] = {{informationTypeLabel, informationTypeText},
                                                {informationSizeLabel, informationSizeText},
                                                {informationPlaceLabel, informationPlaceText}};
    int row = 0;
    for (const auto& [caption, value] : rows) {
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        info->addWidget(caption, row, 0);
        info->addWidget(value, row, 1);
        ++row;
    }
    info->setColumnStretch(1, 1);
    column->addWidget(infomationBaseView);
}

void FileInformationWindow::connectActions()
{
    connect(aclConfigrationDisclosureButton, &QToolButton::clicked, this,
            &FileInformationWindow::aclConfigrationDisclosureButtonClicked);
    connect(aclPrivateRadioButton, &QRadioButton::clicked, this, &FileInformationWindow::aclPrivateRadioButtonClicked);
    connect(aclPublicRadioButton, &QRadioButton::clicked, this, &FileInformationWindow::aclPublicRadioButtonClicked);
    connect(aclApplyButton, &QPushButton::clicked, this, &FileInformationWindow::aclConfigrationApplyButtonClicked);
    connect(webURLDisclosureButton, &QToolButton::clicked, this, &FileInformationWindow::webURLDisclosureButtonClicked);
    connect(webURLHTTPSRadioButton, &QRadioButton::clicked, this, &FileInformationWindow::webURLHTTPSRadioButtonClicked);
    connect(webURLHTTPRadioButton, &QRadioButton::clicked, this, &FileInformationWindow::webURLHTTPRadioButtonClicked);
    connect(webURLCopyButton, &QPushButton::clicked, this, &FileInformationWindow::webURLCopyButtonClicked);
    connect(informationDisclosureButton, &QToolButton::clicked, this,
            &FileInformationWindow::informationDisclosureButtonClicked);
}

void FileInformationWindow::setUp(std::weak_ptr<FileInformationWindowDelegate> delegate, std::shared_ptr<StorageItem> item,
                                  std::shared_ptr<Account> account)
{
    m_delegate = std::move(delegate);
    m_storageItem = std::move(item);
    m_account = std::move(account);

    const StorageCapability caps = capabilities();
    const bool https = caps.contains(StorageCapability::httpsURL) && caps.contains(StorageCapability::secureConnection);
    webURLHTTPSRadioButton->setChecked(https);
    webURLHTTPRadioButton->setChecked(!https);

    updateTexts();
    updateACLPane();

    // The bodies' heights as laid out now are their unfolded heights.
    centralWidget()->layout()->activate();
    layout()->activate();
    m_aclConfigrationPain.height = aclConfigrationPainView->height();
    m_webURLPain.height = webURLPainView->height();
    m_informationPain.height = informationPainView->height();

    if (caps.contains(StorageCapability::aclConfiguration) && m_storageItem) {
        setProgressIndicatorsAnimating(true);
        m_permissionGetRequest = m_storageItem->getPermissionRequest();
        const QPointer<FileInformationWindow> window(this);
        m_permissionGetRequest->execute([window](std::optional<StorageError>) {
            // A failed read shows nothing; the item keeps what it knew.
            if (window)
                window->permissionReadDidEnd();
        });
        updateACLPane();
    }
}

StorageCapability FileInformationWindow::capabilities() const
{
    return m_storageItem ? m_storageItem->capabilities() : StorageCapability();
}

void FileInformationWindow::updateTexts()
{
    if (!m_storageItem)
        return;
    const std::string name = m_storageItem->displayName();
    const auto date = m_storageItem->date();
    const std::string dateText = date ? FileInfo::dateText(*date) : std::string();
    const std::string accountKind = m_account ? m_account->typeName() : std::string();
    const bool isFolder = m_storageItem->isFolder();

    const std::string typeIdentifier = isFolder ? std::string() : FileInfo::typeIdentifier(name);
    QIcon icon;
    if (isFolder) {
        icon = ImageManager::shared().image(ImageID::folder);
    } else {
        // The theme may lack the type's icon, and offscreen there is no theme at all.
        icon = QIcon::fromTheme(QString::fromStdString(FileInfo::typeIconName(typeIdentifier)),
                                style()->standardIcon(QStyle::SP_FileIcon));
    }
    fileIconImageView->setPixmap(icon.pixmap(fileIconImageView->size(), devicePixelRatioF()));

    setWindowTitle(text(StringID::fileInformationTitle, {{"@ACCOUNT", accountKind}, {"@TARGET", name}}));
    fileNameLabel->setText(QString::fromStdString(name));
    const auto size = m_storageItem->size();
    const QString sizeText = size ? QString::fromStdString(FileInfo::sizeText(*size)) : QString();
    fileSizeLabel->setText(sizeText);
    creationDateLabel->setText(text(StringID::fileInformationCreationTitle, {{"@TARGET", dateText}}));

    aclConfigrationLabel->setText(text(StringID::fileInformationACLTitle));
    aclPrivateRadioButton->setText(text(StringID::fileInformationACLPrivateTitle));
    aclPublicRadioButton->setText(text(StringID::fileInformationACLPublilcTitle));
    aclApplyButton->setText(text(StringID::fileInformationACLApplyButtonTitle));

    webURLLabel->setText(text(StringID::fileInformationURLTitle));
    updateWebURL();
    webURLCopyButton->setText(text(StringID::fileInformationURLCopyButtonTitle));

    informationTitleLabel->setText(text(StringID::fileInformationInfoTitle));
    informationTypeLabel->setText(text(StringID::fileInformationInfoTypeTitle));
    informationSizeLabel->setText(text(StringID::fileInformationInfoSizeTitle));
    informationPlaceLabel->setText(text(StringID::fileInformationInfoPlaceTitle));
    const std::string typeText = isFolder ? FileInfo::kindText(m_storageItem.get())
                                          : FileInfo::typeDescription(typeIdentifier);
    informationTypeText->setText(QString::fromStdString(typeText));
    informationSizeText->setText(sizeText);
    informationPlaceText->setText(QString::fromStdString(accountKind));
}

void FileInformationWindow::updateACLPane()
{
    const StorageCapability caps = capabilities();
    const bool permissionCapable = caps.contains(StorageCapability::aclConfiguration);
    const bool busy = m_permissionGetRequest || m_permissionSetRequest;
    const bool choosable = !busy && permissionCapable && m_storageItem && m_storageItem->permission();

    aclConfigrationLabel->setEnabled(permissionCapable);
    aclPrivateRadioButton->setEnabled(choosable);
    aclPublicRadioButton->setEnabled(choosable);
    aclPrivateProgressIndicator->setVisible(busy);
    aclPublicProgressIndicator->setVisible(busy);
    aclApplyButton->setEnabled(choosable);

    const bool hasAddress = caps.contains(StorageCapability::httpURL) || caps.contains(StorageCapability::httpsURL);
    webURLLabel->setEnabled(hasAddress);
    webURLText->setEnabled(hasAddress);
    webURLCopyButton->setEnabled(hasAddress);
    webURLHTTPSRadioButton->setEnabled(caps.contains(StorageCapability::httpsURL));
    webURLHTTPRadioButton->setEnabled(caps.contains(StorageCapability::httpURL));
}

void FileInformationWindow::updatePermissionButtons()
{
    const auto permission = m_storageItem ? m_storageItem->permission() : std::nullopt;
    aclPrivateRadioButton->setChecked(permission == StoragePermission::private_);
    aclPublicRadioButton->setChecked(permission == StoragePermission::public_);
}

void FileInformationWindow::updateWebURL()
{
    const StorageCapability caps = capabilities();
    QString address;
    if (m_storageItem && (caps.contains(StorageCapability::httpURL) || caps.contains(StorageCapability::httpsURL)))
        address = QString::fromStdString(m_storageItem->publicURL(webURLHTTPSRadioButton->isChecked()));
    webURLText->setText(address);
    webURLText->setCursorPosition(0);
    // Sized to its text, within bounds.
    const QMargins margins = webURLText->textMargins() + webURLText->contentsMargins();
    const int fitting = webURLText->fontMetrics().horizontalAdvance(address) + margins.left() + margins.right() + 12;
    webURLText->setMinimumWidth(std::clamp(fitting, URL_TEXT_MIN_WIDTH, URL_TEXT_MAX_WIDTH));
}

void FileInformationWindow::aclConfigrationDisclosureButtonClicked()
{
    togglePane(m_aclConfigrationPain);
}

void FileInformationWindow::aclPrivateRadioButtonClicked()
{
    aclPublicRadioButton->setChecked(!aclPrivateRadioButton->isChecked());
}

void FileInformationWindow::aclPublicRadioButtonClicked()
{
    aclPrivateRadioButton->setChecked(!aclPublicRadioButton->isChecked());
}

void FileInformationWindow::aclConfigrationApplyButtonClicked()
{
    // The button is off unless a permission may be chosen; a stray call changes nothing.
    if (!m_storageItem || m_permissionGetRequest || m_permissionSetRequest || !aclApplyButton->isEnabled())
        return;
    setProgressIndicatorsAnimating(true);
    const StoragePermission permission =
        aclPrivateRadioButton->isChecked() ? StoragePermission::private_ : StoragePermission::public_;
    m_permissionSetRequest = m_storageItem->setPermissionRequest(permission);
    const QPointer<FileInformationWindow> window(this);
    m_permissionSetRequest->execute([window](std::optional<StorageError> error) {
        if (window)
            window->permissionWriteDidEnd(error);
    });
    updateACLPane();
}

void FileInformationWindow::webURLDisclosureButtonClicked()
{
    togglePane(m_webURLPain);
}

void FileInformationWindow::webURLHTTPSRadioButtonClicked()
{
    webURLHTTPRadioButton->setChecked(!webURLHTTPSRadioButton->isChecked());
    updateWebURL();
}

void FileInformationWindow::webURLHTTPRadioButtonClicked()
{
    webURLHTTPSRadioButton->setChecked(!webURLHTTPRadioButton->isChecked());
    updateWebURL();
}

void FileInformationWindow::webURLCopyButtonClicked()
{
    QGuiApplication::clipboard()->setText(webURLText->text());
}

void FileInformationWindow::informationDisclosureButtonClicked()
{
    togglePane(m_informationPain);
}

void FileInformationWindow::togglePane(Pane& pane)
{
    // The button has switched already: on unfolds, off folds.
    const bool unfold = pane.button->isChecked();
    if (!unfold)
        pane.height = pane.body->height();
    pane.button->setEnabled(false);

    auto* group = new QParallelAnimationGroup(this);
    auto* height = new QPropertyAnimation(pane.body, "maximumHeight", group);
    height->setDuration(PANE_ANIMATION_MS);
    height->setStartValue(unfold ? 0 : pane.height);
    height->setEndValue(unfold ? pane.height : 0);
    auto* fade = new QPropertyAnimation(pane.opacity, "opacity", group);
    fade->setDuration(PANE_ANIMATION_MS);
    fade->setStartValue(pane.opacity->opacity());
    fade->setEndValue(unfold ? 1.0 : 0.0);
    group->addAnimation(height);
    group->addAnimation(fade);
    QToolButton* button = pane.button;
    connect(group, &QAbstractAnimation::finished, button, [button] { button->setEnabled(true); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void FileInformationWindow::setProgressIndicatorsAnimating(bool animating)
{
    // An empty range is Qt's busy bar.
    for (QProgressBar* bar : {aclPrivateProgressIndicator, aclPublicProgressIndicator}) {
        bar->setRange(0, animating ? 0 : 1);
        bar->setValue(0);
    }
}

void FileInformationWindow::permissionReadDidEnd()
{
    m_permissionGetRequest.reset();
    setProgressIndicatorsAnimating(false);
    updatePermissionButtons();
    updateACLPane();
}

void FileInformationWindow::permissionWriteDidEnd(const std::optional<StorageError>& error)
{
    m_permissionSetRequest.reset();
    setProgressIndicatorsAnimating(false);
    // The radios stay as the user chose them.
    updateACLPane();
    if (error && !m_closed)
        error->showAlertSheet(this);
}

void FileInformationWindow::closeEvent(QCloseEvent* event)
{
    WindowBase::closeEvent(event);
    if (!event->isAccepted() || m_closed)
        return;
    m_closed = true;
    if (const auto delegate = m_delegate.lock())
        delegate->fileInformationWindowWillClose(this);
}
