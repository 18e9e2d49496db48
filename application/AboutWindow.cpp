#include "application/AboutWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "lib/BundleVersion.h"
#include "lib/ImageManager.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/Window.h"

namespace {

constexpr int ICON_SIZE = 64;

QLabel* centredLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

AboutWindow::AboutWindow(QWidget* parent) : WindowBase(parent)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(8);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    auto* icon = new QLabel(central);
    icon->setAlignment(Qt::AlignHCenter);
    icon->setPixmap(ImageManager::namedImage("QuillmereLogoImage").pixmap(ICON_SIZE, ICON_SIZE));
    column->addWidget(icon);

    applicationNameLabel = centredLabel(central);
    QFont bold = applicationNameLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    applicationNameLabel->setFont(bold);
    versionLabel = centredLabel(central);
    copyrightLabel = centredLabel(central);
    QFont small = copyrightLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    copyrightLabel->setFont(small);
    column->addWidget(applicationNameLabel);
    column->addWidget(versionLabel);
    column->addSpacing(8);
    column->addWidget(copyrightLabel);

    updateTexts();
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::registerWindow()
{
    Window::registerWindow(QString::fromLatin1(WINDOW_NAME), [](QObject*) { return std::make_unique<AboutWindow>(); });
}

void AboutWindow::updateTexts()
{
    const Language language = SystemInfos::effectiveLanguage();
    const StringManager& strings = StringManager::shared();
    applicationNameLabel->setText(QString::fromStdString(strings.string(language, StringID::applicationName)));
    versionLabel->setText(QString::fromStdString(strings.string(
        language, StringID::version, {{"@VERSION", BundleVersion::shortVersion()}, {"@BUILD", BundleVersion::build()}})));
    copyrightLabel->setText(QString::fromStdString(BundleVersion::string(COPYRIGHT_KEY)));
    setWindowTitle(applicationNameLabel->text());
}

void AboutWindow::closeEvent(QCloseEvent* event)
{
    // Kept for the run: a close hides the window instead of deleting it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    WindowBase::closeEvent(event);
}
