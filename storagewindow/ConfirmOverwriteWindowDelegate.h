// Told when an overwrite confirmation window closes, whichever way; the storage
// window's controller drops the window from its list. Main thread only.
#pragma once

class ConfirmOverwriteWindow;

class ConfirmOverwriteWindowDelegate {
public:
    virtual ~ConfirmOverwriteWindowDelegate() = default;
    // The window is closing; it deletes itself afterwards.
    virtual void confirmOverwriteWindowWillClose(ConfirmOverwriteWindow& window) = 0;
};
