// An installed tree's desktop entry and icons, laid where the desktop's menus and
// launchers find them: the files below the tree's share/applications/ and
// share/icons/hicolor/ are copied one by one into the same folders of the desktop's
// data folder (/usr/share/), and removed from there by the uninstall. The folders there
// belong to the system and stay. An icon cache the theme already has is rebuilt, since a
// stale one hides new icons; none is made where there was none.
//
// Runs on the installer's work thread; result lines go through the callback in order.
#pragma once

#include <string>
#include <vector>

#include "installer/BundleJobs.h"

namespace installer {

class DesktopFiles {
public:
    using Error = BundleJobs::Error;

    // `treePath` is the installed tree, without a final "/"; `dataDir` ends with "/";
    // `iconCacheProgram` is gtk-update-icon-cache's path.
    DesktopFiles(std::string treePath, std::string dataDir, std::string iconCacheProgram,
                 BundleJobs::AppendResult appendResult);

    // Copies each file, replacing one of its name, then rebuilds the icon cache.
    Error lay();
    // Removes the desktop's copies of the tree's files (one already gone is no error),
    // then rebuilds the icon cache.
    Error remove();

    // The tree's files, relative to its share/ folder: regular files only, a link or
    // anything else is passed over. No such folder: none.
    Error list(std::vector<std::string>& files) const;

private:
    void refreshIconCache() const;

    const std::string m_shareDir;  // the tree's share/, ending with "/"
    const std::string m_dataDir;
    const std::string m_iconCacheProgram;
    const BundleJobs::AppendResult m_appendResult;
};

}  // namespace installer
