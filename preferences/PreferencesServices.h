// What the preferences window runs of the desktop services that the application shell
// keeps above this folder: the login item, the taskbar-icon switch and the relaunch
// through the launch helper. The shell fills it when it registers the window; an empty
// member does nothing. Main thread only.
#pragma once

#include <functional>

struct PreferencesServices {
    // Register or unregister the login item; the outcome shows in "loginitemenabled".
    std::function<void()> appendLoginItem;
    std::function<void()> removeLoginItem;
    // Stores the choice under "showdockicon" and shows or hides the taskbar icon.
    std::function<void(bool show)> switchDockIcon;
    // Starts the launch helper, which starts the application again once it has quit.
    std::function<void()> relaunch;
};
