// The taskbar setting ("showdockicon"): with it off the application keeps its windows
// out of the taskbar and shows itself only by its tray icon. On X11 (xcb) every
// top-level window then carries _NET_WM_STATE_SKIP_TASKBAR, later ones too, except the
// account window when it stands in for the tray; elsewhere only the setting is stored.
//
// Threads: main thread only.
#pragma once

#include <functional>

class QWidget;

// Whether the application shows itself like an ordinary one (true) or only in the tray.
void setProcessType(bool showDockIcon);
// What setProcessType last chose; false before its first call.
bool processTypeShowsDockIcon();

// The preferences' taskbar switch: stores `show` under "showdockicon", then applies it
// through `apply`.
void switchDockIcon(bool show, const std::function<void(bool)>& apply = setProcessType);

// `window` stays in the taskbar whatever the setting (the window that replaces the tray).
void keepInTaskbar(QWidget* window);
