#include "application/PreferencesWindowServices.h"

#include <utility>

#include "application/LoginItems.h"
#include "preferences/PreferencesWindow.h"

PreferencesServices PreferencesWindowServices::make(Installer::Places places, std::function<void(bool)> applyProcessType)
{
    const std::string helperPath = Installer(places).helperPath();
    PreferencesServices services;
    services.appendLoginItem = [helperPath] { LoginItems(helperPath).append(); };
    services.removeLoginItem = [helperPath] { LoginItems(helperPath).remove(); };
    services.switchDockIcon = [apply = std::move(applyProcessType)](bool show) { switchDockIcon(show, apply); };
    services.relaunch = [places = std::move(places)] { Installer(places).relaunch(); };
    return services;
}

void PreferencesWindowServices::registerPreferencesWindow() { PreferencesWindow::registerWindow(make()); }
