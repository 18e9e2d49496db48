// The shell's desktop services as the preferences window runs them.
// Static operations only; main thread only.
#pragma once

#include "application/Installer.h"
#include "preferences/PreferencesServices.h"

class PreferencesWindowServices {
public:
    PreferencesWindowServices() = delete;

    // The services over the running tree, or over `places` (whose launch helper relaunches).
    static PreferencesServices make(Installer::Places places = Installer::defaultPlaces());
    // Puts the preferences window, with make()'s services, into the Window registry.
    static void registerPreferencesWindow();
};
