// The shell's desktop services as the preferences window runs them: the login item, the
// taskbar-icon switch and the relaunch, all through the launch helper of one tree.
// Static operations only; main thread only.
#pragma once

#include <functional>

#include "application/Installer.h"
#include "application/ProcessType.h"
#include "preferences/PreferencesServices.h"

class PreferencesWindowServices {
public:
    PreferencesWindowServices() = delete;

    // The services over the running tree, or over `places`, whose launch helper is the
    // login item and relaunches; the taskbar switch applies its choice through
    // `applyProcessType`.
    static PreferencesServices make(Installer::Places places = Installer::defaultPlaces(),
                                    std::function<void(bool)> applyProcessType = setProcessType);
    // Puts the preferences window, with make()'s services, into the Window registry.
    static void registerPreferencesWindow();
};
