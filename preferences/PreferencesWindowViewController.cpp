#include "preferences/PreferencesWindowViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <string>
#include <utility>

#include "lib/BundleVersion.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/view/HyperlinkLabel.h"
#include "lib/view/ViewUtil.h"
#include "preferences/PreferencesApplication.h"

namespace {

constexpr std::array<Language, 3> POP_UP_LANGUAGES = {Language::system, Language::en, Language::ja};

QString localized(StringID id, const StringManager::Replacements& replacements = {})
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id, replacements));
}

PreferencesWindowViewController::CheckUpdateSheetMaker& checkUpdateSheetMaker()
{
    static PreferencesWindowViewController::CheckUpdateSheetMaker maker;
    return maker;
}

template <class Control>
Control* named(Control* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Front text, link and back text read as one sentence.
QHBoxLayout* sentenceRow(QWidget* front, QWidget* link, QWidget* back)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    for (QWidget* piece : {front, link, back})
        if (piece)
            row->addWidget(piece);
    row->addStretch(1);
    return row;
}

QFrame* separator()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void setSizedText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

void setSizedText(QAbstractButton* button, const QString& text)
{
    button->setText(text);
    button->adjustSize();
}

}  // namespace

PreferencesWindowViewController::PreferencesWindowViewController(PreferencesServices services, QWidget* parent)
    : ViewControllerBase(parent)
    , m_services(std::move(services))
{
    buildControls();
    awakeFromNib();
}

void PreferencesWindowViewController::setCheckUpdateSheetMaker(CheckUpdateSheetMaker maker)
{
    checkUpdateSheetMaker() = std::move(maker);
}

Language PreferencesWindowViewController::languageOfIndex(int index)
{
    return index >= 0 && index < int(POP_UP_LANGUAGES.size()) ? POP_UP_LANGUAGES[size_t(index)] : Language::system;
}

void PreferencesWindowViewController::buildControls()
{
    openAtLoginButton = named(new QCheckBox, "openAtLoginButton");
    showDockIconButton = named(new QCheckBox, "showDockIconButton");
    languageLabel = named(new QLabel, "languageLabel");
    languagePopUpButton = named(new QComboBox, "languagePopUpButton");
    aboutLabel = named(new QLabel, "aboutLabel");
    versionLabel = named(new QLabel, "versionLabel");
    openSourceFrontLabel = named(new QLabel, "openSourceFrontLabel");
    openSourceHyperlinkLabel = named(new HyperlinkLabel, "openSourceHyperlinkLabel");
    openSourceBackLabel = named(new QLabel, "openSourceBackLabel");
    updateFrontLabel = named(new QLabel, "updateFrontLabel");
    updateHyperlinkLabel = named(new HyperlinkLabel, "updateHyperlinkLabel");
    updateBackLabel = named(new QLabel, "updateBackLabel");
    helpHyperlinkLabel = named(new HyperlinkLabel, "helpHyperlinkLabel");
    initializeButton = named(new QPushButton, "initializeButton");

    for (QLabel* label : {languageLabel, aboutLabel, versionLabel, openSourceFrontLabel, openSourceBackLabel,
                          updateFrontLabel, updateBackLabel})
        label->setTextFormat(Qt::PlainText);
    for (size_t item = 0; item < POP_UP_LANGUAGES.size(); ++item)
        languagePopUpButton->addItem(QString());
    languagePopUpButton->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QFont bold = aboutLabel->font();
    bold.setBold(true);
    aboutLabel->setFont(bold);
    initializeButton->setAutoDefault(false);

    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(languageLabel);
    languageRow->addWidget(languagePopUpButton);
    languageRow->addStretch(1);
    auto* initializeRow = new QHBoxLayout;
    initializeRow->addStretch(1);
    initializeRow->addWidget(initializeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    // Left-aligned, so each box is only as wide as its title and a click beside it misses.
    layout->addWidget(openAtLoginButton, 0, Qt::AlignLeft);
    layout->addWidget(showDockIconButton, 0, Qt::AlignLeft);
    layout->addLayout(languageRow);
    layout->addSpacing(6);
    layout->addWidget(separator());
    layout->addSpacing(6);
    layout->addWidget(aboutLabel);
    layout->addWidget(versionLabel);
    layout->addLayout(sentenceRow(openSourceFrontLabel, openSourceHyperlinkLabel, openSourceBackLabel));
    layout->addLayout(sentenceRow(updateFrontLabel, updateHyperlinkLabel, updateBackLabel));
    layout->addLayout(sentenceRow(nullptr, helpHyperlinkLabel, nullptr));
    layout->addSpacing(6);
    layout->addWidget(separator());
    layout->addSpacing(6);
    layout->addLayout(initializeRow);

    connect(openAtLoginButton, &QCheckBox::clicked, this, [this] { openAtLoginButtonClicked(); });
    connect(showDockIconButton, &QCheckBox::clicked, this, [this] { showDockIconButtonClicked(); });
    // Only the user's choice, not the selection made from the stored setting.
    connect(languagePopUpButton, &QComboBox::activated, this, [this] { languagePopUpButtonMenuChanged(); });
    connect(initializeButton, &QPushButton::clicked, this, [this] { initializeButtonClicked(); });
}

void PreferencesWindowViewController::awakeFromNib()
{
    auto& defaults = standardUserDefaults();
    openAtLoginButton->setChecked(defaults.boolean(DEFAULTS_KEY_LOGINITEMENABLED));
    showDockIconButton->setChecked(defaults.boolean(DEFAULTS_KEY_SHOWDOCKICON));
    const std::string language = defaults.string(DEFAULTS_KEY_LANGUAGE).value_or(name(Language::system));
    for (size_t index = 0; index < POP_UP_LANGUAGES.size(); ++index)
        if (language == name(POP_UP_LANGUAGES[index])) {
            languagePopUpButton->setCurrentIndex(int(index));
            break;
        }

    openSourceHyperlinkLabel->clickedHandler = [this] {
        if (m_application)
            m_application->openOpenSourcePage();
    };
    updateHyperlinkLabel->clickedHandler = [this] { showCheckUpdateSheet(); };
    helpHyperlinkLabel->clickedHandler = [this] {
        if (m_application)
            m_application->openHelpPage();
    };
    updateTexts();
}

void PreferencesWindowViewController::updateTexts()
{
    if (!isWindow())
        window()->setWindowTitle(localized(StringID::preferencesTitle));
    setSizedText(openAtLoginButton, localized(StringID::preferencesOpenAtLoginTitle));
    setSizedText(showDockIconButton, localized(StringID::preferencesShowDockIconTitle));
    setSizedText(languageLabel, localized(StringID::preferencesLanguageTitle));
    languagePopUpButton->setItemText(0, localized(StringID::preferencesLanguageSystemTitle));
    languagePopUpButton->setItemText(1, localized(StringID::preferencesLanguageEnglishTitle));
    languagePopUpButton->setItemText(2, localized(StringID::preferencesLanguageJapaneseTitle));
    setSizedText(aboutLabel, localized(StringID::preferencesAboutTitle));
    setSizedText(versionLabel, localized(StringID::preferencesVersionTitle, {{"@VERSION", BundleVersion::shortVersion()}}));
    setSizedText(openSourceFrontLabel, localized(StringID::preferencesOpenSourceFrontTitle));
    setSizedText(openSourceHyperlinkLabel, localized(StringID::preferencesOpenSourceTitle));
    setSizedText(openSourceBackLabel, localized(StringID::preferencesOpenSourceBackTitle));
    setSizedText(updateFrontLabel, localized(StringID::preferencesUpdateFrontTitle));
    setSizedText(updateHyperlinkLabel, localized(StringID::preferencesUpdateTitle));
    setSizedText(updateBackLabel, localized(StringID::preferencesUpdateBackTitle));
    setSizedText(helpHyperlinkLabel, localized(StringID::preferencesHelpTitle));
    setSizedText(initializeButton, localized(StringID::preferencesInitializeButtonTitle));
}

void PreferencesWindowViewController::openAtLoginButtonClicked()
{
    const auto& change = openAtLoginButton->isChecked() ? m_services.appendLoginItem : m_services.removeLoginItem;
    if (change)
        change();
    // A refused change left the stored state as it was, and the box follows it back.
    openAtLoginButton->setChecked(standardUserDefaults().boolean(DEFAULTS_KEY_LOGINITEMENABLED));
}

void PreferencesWindowViewController::showDockIconButtonClicked()
{
    if (m_services.switchDockIcon)
        m_services.switchDockIcon(showDockIconButton->isChecked());
}

void PreferencesWindowViewController::languagePopUpButtonMenuChanged()
{
    if (m_application)
        m_application->setLanguage(languageOfIndex(languagePopUpButton->currentIndex()));
}

void PreferencesWindowViewController::showCheckUpdateSheet()
{
    if (!m_application || !checkUpdateSheetMaker())
        return;
    if (ViewControllerBase* sheet = checkUpdateSheetMaker()(m_application->initializeInfo()))
        sheet->presentAsSheet(window());
}

void PreferencesWindowViewController::initializeButtonClicked()
{
    ViewUtil::showConfirmSheet(localized(StringID::confirmInitialize), window(),
                               [application = m_application, relaunch = m_services.relaunch](bool ok) {
                                   if (!ok || !application)
                                       return;
                                   application->resetSettings();
                                   if (relaunch)
                                       relaunch();
                                   application->terminate();
                               });
}
