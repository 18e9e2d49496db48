// The install tree's layout, which the application, the installer and the launch helper
// share: where the programs lie below its root, and where an install puts the tree; and
// how long the launch helper, asked to relaunch, waits for the running application to quit.
// Header-only, so the helper programs use it without linking the foundation.
#pragma once

namespace installlayout {

// The installed tree is APPLICATION_DIR + BUNDLE_DIR; no variable or option changes it.
inline constexpr const char* APPLICATION_DIR = "/opt/";  // ends with "/"
inline constexpr const char* BUNDLE_DIR = "quillmere";

inline constexpr const char* APPLICATION_PATH_IN_ROOT = "bin/quillmere";
inline constexpr const char* INSTALLER_PATH_IN_ROOT = "libexec/quillmereinstaller";
inline constexpr const char* HELPER_PATH_IN_ROOT = "libexec/quillmerelaunchhelper";

// The tree's desktop entry and icons lie below SHARE_IN_ROOT in the XDG folders the
// desktop reads; an install lays them into DESKTOP_DATA_DIR, where menus find them.
inline constexpr const char* SHARE_IN_ROOT = "share/";
inline constexpr const char* DESKTOP_DATA_DIR = "/usr/share/";  // ends with "/"
inline constexpr const char* DESKTOP_ENTRY_FOLDER = "applications";
inline constexpr const char* ICON_THEME_FOLDER = "icons/hicolor";
// gtk-update-icon-cache, as Debian installs it: run by the installer as root, so never looked up in PATH.
inline constexpr const char* ICON_CACHE_PROGRAM = "/usr/bin/gtk-update-icon-cache";

// Past this the helper gives up and starts nothing while the application still runs.
inline constexpr double RELAUNCH_WAIT_LIMIT_SECONDS = 10.0;

}  // namespace installlayout
