// The services the windows ask of the shell: history access, the preferences and about
// windows, the web pages, the interface language and the reset of all settings.
#include <QWidget>

#include "application/AppDelegate.h"
#include "application/LoginItems.h"
#include "application/ProcessType.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/view/PageOpener.h"
#include "lib/view/ViewUtil.h"
#include "lib/view/Window.h"
#include "preferences/ApplicationAboutWindow.h"
#include "preferences/ApplicationPreferencesWindow.h"
#include "storagewindow/FileInformationWindow.h"
#include "storagewindow/StorageWindow.h"
#include "vellumcrate/InitializeInfo.h"

namespace {

void bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// A registered window that is also of the shell's interface I, else null (and the
// window, if any, goes again).
template <class I>
QWidget* loadKeptWindow(const char* name)
{
    QWidget* window = Window::loadWindowController(name);
    // A window of another type is closed rather than kept.
    if (window && !dynamic_cast<I*>(window)) {
        window->close();
        return nullptr;
    }
    return window;
}

}  // namespace

std::vector<std::shared_ptr<History>> AppDelegate::histories() { return m_historyStore->histories(); }

void AppDelegate::removeHistories(const std::vector<std::string>& ids) { m_historyStore->removeHistories(ids); }

void AppDelegate::removeAllHistories()
{
    // The ids are collected first, so the removal never runs over the list being read.
    std::vector<std::string> ids;
    for (const auto& history : m_historyStore->histories())
        ids.push_back(history->id());
    m_historyStore->removeHistories(ids);
}

std::shared_ptr<InitializeInfo> AppDelegate::initializeInfo() { return m_initializeInfo; }

void AppDelegate::showPreferences()
{
    // Loaded, placed and given the application only once; later calls just bring the existing
    // window to the front.
    if (!m_preferencesWindow) {
        QWidget* window = loadKeptWindow<ApplicationPreferencesWindow>("PreferencesWindow");
        if (!window)
            return;
        m_preferencesWindow = window;
        placeBesideAccountWindow(window);
        // Cannot fail: loadKeptWindow returned a window of this type.
        dynamic_cast<ApplicationPreferencesWindow*>(window)->setApplication(this);
    }
    bringToFront(m_preferencesWindow);
}

void AppDelegate::placeBesideAccountWindow(QWidget* window) const
{
    // The size its first show would give it, which the placement needs now.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    // Before the popover ever showed its window has no place to go by.
    const bool anchored = m_popover && m_popover->hasShown();
    // A null anchor is passed until the popover has shown its window once.
    ViewUtil::placeLeftOf(window, anchored ? m_popover->window() : nullptr);
}

void AppDelegate::showAbout()
{
    if (!m_aboutWindow) {
        m_aboutWindow = loadKeptWindow<ApplicationAboutWindow>("AboutWindow");
        if (!m_aboutWindow)
            return;
    }
    bringToFront(m_aboutWindow);
}

void AppDelegate::mainMenuAboutSelected() { showAbout(); }

void AppDelegate::mainMenuPreferencesSelected() { showPreferences(); }

void AppDelegate::mainMenuHelpSelected() { openHelpPage(); }

void AppDelegate::openHelpPage() { PageOpener::open(m_initializeInfo->helpURL()); }

void AppDelegate::openOpenSourcePage() { PageOpener::open(m_initializeInfo->opensourceURL()); }

void AppDelegate::openSignUpPage(ZephraAccountType type)
{
    // A vellumcrate account type opens the vellumcrate entry page; every other type opens the
    // zephra one.
    PageOpener::open(type == ZephraAccountType::vellumcrate ? m_initializeInfo->vellumcrateEntryURL()
                                                            : m_initializeInfo->zephraEntryURL());
}

void AppDelegate::setLanguage(Language language)
{
    standardUserDefaults().set(DEFAULTS_KEY_LANGUAGE, std::string(name(language)));
    // Set before any texts are redrawn, so every window below reads the new language.
    SystemInfos::setLanguage(language);

    localizeMainMenu();
    if (m_accountListViewController)
        m_accountListViewController->updateTexts();
    if (auto* preferences = dynamic_cast<ApplicationPreferencesWindow*>(m_preferencesWindow.data()))
        preferences->updateTexts();
    if (auto* about = dynamic_cast<ApplicationAboutWindow*>(m_aboutWindow.data()))
        about->updateTexts();
    for (StorageWindow* window : storageWindows())
        if (auto* controller = window->viewController())
            controller->updateTexts();
    for (FileInformationWindow* window : fileInformationWindows())
        window->updateTexts();
}

// Order matters: each removeAccount saves the records again, so the defaults are cleared only
// after the last account has gone. Otherwise the saved records would return.
void AppDelegate::resetSettings()
{
    LoginItems().remove();
    setProcessType(false);
    // accounts() is a copy, so removing records while this loop runs does not disturb it.
    for (const auto& account : accounts())
        removeAccount(account);
    finalize();
    auto& defaults = standardUserDefaults();
    defaults.removeDomain();
    defaults.synchronize();
    InitializeInfo::removeFile();
    m_historyStore->removeAll();
    if (m_popover) {
        m_popover->setEnabled(false);
        m_popover->close();
    }
}
