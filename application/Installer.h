// Installing the application from its disk image, and starting it again after a reset.
//
// `shouldInstall` tells whether the running tree lies on a read-only disk-image volume.
// `install` asks other running copies to quit, runs the image's installer program as
// administrator (pkexec) to copy the tree to the installed place, then starts the
// installed copy's installer to eject the image and the installed application. Its
// completion runs once, on the main queue: no text when the copy went through or the
// user dismissed the authorization, else "<message>:<status>".
// `relaunch` starts the launch helper with "-relaunch", which starts the application
// again once this one has quit.
//
// Owner: the application delegate while an install runs, or a caller for one call; the
// queued install task holds the object too until it ends. Threads: the entries on the
// main thread; the install steps on one task of the global queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/DiskUtil.h"

class Installer : public std::enable_shared_from_this<Installer> {
public:
    static constexpr const char* LOG = "installer";
    static constexpr const char* INSTALL_ARGUMENT = "-install";
    static constexpr const char* EJECT_ARGUMENT = "-install2";
    static constexpr const char* RELAUNCH_ARGUMENT = "-relaunch";
    static constexpr const char* PKEXEC_PATH = "/usr/bin/pkexec";
    static constexpr const char* ENV_PATH = "/usr/bin/env";
    // pkexec's status when the user dismissed the authorization dialog.
    static constexpr int AUTHORIZATION_DISMISSED_STATUS = 126;
    static constexpr int NOT_RUN_STATUS = 127;

    using Completion = std::function<void(std::optional<std::string> errorMessage)>;

    // Where the running tree, the installed tree and the tools are; the defaults are the
    // running program's.
    struct Places {
        std::string bundlePath;       // the running install root, no final "/"
        std::string applicationDir;   // where the installed tree goes, with a final "/"
        std::string pkexecPath = PKEXEC_PATH;
        std::string mountTablePath = platform::MOUNT_TABLE_PATH;
        std::string sysDevBlockPath = DiskUtil::SYS_DEV_BLOCK_PATH;
        // The running application's instance socket; none: no other copy is asked.
        std::optional<std::string> instanceSocketPath;
    };
    static Places defaultPlaces();
    // The install root of the running program: /proc/self/exe less its last two parts
    // ("bin/quillmere").
    static std::string runningBundlePath();

    explicit Installer(Places places = defaultPlaces());

    // Main thread, once the application's logger exists; logs at debug only.
    static bool shouldInstall();
    static bool shouldInstall(const Places& places, const DiskUtil& diskUtil);

    // Main thread; returns at once. Call on an object owned by a shared_ptr.
    void install(Completion completion);
    // Main thread; returns at once, whether or not the helper started.
    void relaunch();

    // The install's steps, on its task.
    void runInstall(const std::string& folder, const Completion& completion);
    void terminateRunningCopies();
    // Whether to go on; when not, the completion has been posted.
    bool runInstallerAsAdministrator(const std::string& target, const Completion& completion);
    void launchInstalledApplication();

    // The failure's application-modal alert with one button; `dismissed` runs once it
    // is answered.
    static void showFailureAlert(const std::string& message, std::function<void()> dismissed);

    const Places& places() const { return m_places; }
    std::string installerPath() const;
    std::string helperPath() const;
    std::string installedBundlePath() const;

private:
    const Places m_places;
};
