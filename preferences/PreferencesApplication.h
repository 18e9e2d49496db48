// The application's services as the preferences window calls them, over those of the
// account window. The application shell implements them on its one Application object;
// tests plug in a recording one.
//
// The preferences window keeps a plain pointer to it: the shell keeps that window and
// outlives it. Main thread only.
#pragma once

#include <memory>

#include "accountwindow/AccountWindowApplication.h"
#include "lib/SystemInfos.h"

class InitializeInfo;

class PreferencesApplication : public AccountWindowApplication {
public:
    // Stores the choice under "language" and renews the texts of every window.
    virtual void setLanguage(Language language) = 0;
    // Open the pages of the initialization information in the interface language;
    // nothing without it.
    virtual void openHelpPage() = 0;
    virtual void openOpenSourcePage() = 0;
    // The one object for the whole run.
    virtual std::shared_ptr<InitializeInfo> initializeInfo() = 0;
    // Removes every account, the settings, the cached initialization information and
    // the history; the caller then relaunches and terminates.
    virtual void resetSettings() = 0;
};
