// The preferences' controls: start at login, the taskbar icon, the interface language,
// the about and version lines, the open-source, update and help links, and the reset
// of all settings. The check boxes and the pop-up take the stored settings when the
// controller is made (the login box again after each of its clicks) and otherwise keep
// what the user chose.
//
// Owner: the PreferencesWindow it is the central widget of. Its application is a plain
// pointer: the shell keeps the window and outlives it. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "lib/SystemInfos.h"
#include "lib/view/ViewControllerBase.h"
#include "preferences/PreferencesServices.h"

class HyperlinkLabel;
class InitializeInfo;
class PreferencesApplication;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class PreferencesWindowViewController : public ViewControllerBase {
    Q_OBJECT
public:
    // Makes the version-check sheet for the application's information, not yet shown.
    using CheckUpdateSheetMaker = std::function<ViewControllerBase*(std::shared_ptr<InitializeInfo>)>;

    explicit PreferencesWindowViewController(PreferencesServices services = {}, QWidget* parent = nullptr);

    // Every text in the interface language; the title too once the view is in a window.
    void updateTexts();

    void setApplication(PreferencesApplication* application) { m_application = application; }
    PreferencesApplication* application() const { return m_application; }

    static void setCheckUpdateSheetMaker(CheckUpdateSheetMaker maker);

    // The pop-up's items by index.
    static Language languageOfIndex(int index);

    // Each control's object name is its field's name.
    QCheckBox* openAtLoginButton = nullptr;
    QCheckBox* showDockIconButton = nullptr;
    QLabel* languageLabel = nullptr;
    QComboBox* languagePopUpButton = nullptr;
    QLabel* aboutLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* openSourceFrontLabel = nullptr;
    HyperlinkLabel* openSourceHyperlinkLabel = nullptr;
    QLabel* openSourceBackLabel = nullptr;
    QLabel* updateFrontLabel = nullptr;
    HyperlinkLabel* updateHyperlinkLabel = nullptr;
    QLabel* updateBackLabel = nullptr;
    HyperlinkLabel* helpHyperlinkLabel = nullptr;
    QPushButton* initializeButton = nullptr;

private:
    void buildControls();
    void awakeFromNib();

    void openAtLoginButtonClicked();
    void showDockIconButtonClicked();
    void languagePopUpButtonMenuChanged();
    void initializeButtonClicked();
    void showCheckUpdateSheet();

    const PreferencesServices m_services;
    PreferencesApplication* m_application = nullptr;
};
