#include "application/PreferencesWindowServices.h"

#include <utility>

#include "preferences/PreferencesWindow.h"

PreferencesServices PreferencesWindowServices::make(Installer::Places places)
{
    PreferencesServices services;
    services.relaunch = [places = std::move(places)] { Installer(places).relaunch(); };
    return services;
}

void PreferencesWindowServices::registerPreferencesWindow() { PreferencesWindow::registerWindow(make()); }
