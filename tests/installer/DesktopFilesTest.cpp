#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "InstallerTestSupport.h"
#include "installer/DesktopFiles.h"

using namespace installertest;

namespace {

// Only the tree's own regular files are listed: a link, to a file or at a folder of
// the way down, could make the uninstall remove the desktop's other files.
TEST_F(InstallerTest, DesktopFilesListOnlyTheTreesOwnFiles)
{
    const fs::path elsewhere = home.path() / "elsewhere";
    writeFile(elsewhere / "hicolor/16x16/apps/other.png", "other");
    writeFile(elsewhere / "other.desktop", "other");

    struct Case {
        const char* name;
        std::function<void(const fs::path& share)> make;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"entry and icons",
         [](const fs::path& share) {
             writeFile(share / "applications/a.desktop", "a");
             writeFile(share / "icons/hicolor/16x16/apps/a.png", "a");
             writeFile(share / "icons/other-theme/16x16/apps/a.png", "a");
         },
         {"applications/a.desktop", "icons/hicolor/16x16/apps/a.png"}},
        {"a linked file",
         [&](const fs::path& share) {
             writeFile(share / "applications/a.desktop", "a");
             fs::create_symlink(elsewhere / "other.desktop", share / "applications/other.desktop");
         },
         {"applications/a.desktop"}},
        {"a linked theme folder",
         [&](const fs::path& share) {
             writeFile(share / "applications/a.desktop", "a");
             fs::create_directories(share / "icons");
             fs::create_directory_symlink(elsewhere / "hicolor", share / "icons/hicolor");
         },
         {"applications/a.desktop"}},
        {"a linked share folder",
         [&](const fs::path& share) {
             fs::create_directories(share.parent_path());
             fs::create_directory_symlink(elsewhere, share);
         },
         {}},
        {"no share folder", [](const fs::path&) {}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path tree = home.path() / ("tree" + std::to_string(n++));
        fs::create_directories(tree);
        c.make(tree / "share");
        std::vector<std::string> files;
        const installer::DesktopFiles desktop(tree.string(), desktopDataDir().string() + "/", "/nonexistent",
                                              [](const std::string&) {});
        EXPECT_EQ(desktop.list(files), std::nullopt);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);
    }
}

}  // namespace
