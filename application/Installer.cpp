#include "application/Installer.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <sys/statvfs.h>
#include <unistd.h>

#include "application/InstanceGuard.h"
#include "lib/BundleIdentifier.h"
#include "lib/InstallLayout.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"
#include "platform/ChildProcess.h"
#include "platform/Dispatch.h"
#include "preferences/InstanceSocketClient.h"

namespace fs = std::filesystem;

namespace {

// pkexec clears the environment; the installer's window needs these to reach the display.
constexpr const char* DISPLAY_VARIABLES[] = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"};

void debug(const std::string& message)
{
    applicationLog(std::string(Installer::LOG) + message, Logger::LogLevel::debug);
}

QString localized(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

const char* text(bool value) { return value ? "true" : "false"; }

void post(const Installer::Completion& completion, std::optional<std::string> errorMessage)
{
    platform::DispatchQueue::main()->async([completion, errorMessage = std::move(errorMessage)] {
        completion(errorMessage);
    });
}

bool isExecutableFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string withoutLastComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Detached children start in the home folder: one left in a folder of the disk image
// would keep the image busy, and its ejection would fail.
void startDetached(const std::string& program, const QStringList& arguments)
{
    QProcess::startDetached(QString::fromStdString(program), arguments, QDir::homePath());
}

}  // namespace

std::string Installer::runningBundlePath()
{
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return withoutLastComponent(withoutLastComponent(executable.string()));
}

Installer::Places Installer::defaultPlaces()
{
    Places places;
    places.bundlePath = runningBundlePath();
    places.applicationDir = installlayout::APPLICATION_DIR;
    places.instanceSocketPath = InstanceGuard::socketPath(applicationBundleIdentifier);
    return places;
}

Installer::Installer(Places places) : m_places(std::move(places)) {}

std::string Installer::installerPath() const
{
    return m_places.bundlePath + "/" + installlayout::INSTALLER_PATH_IN_ROOT;
}

std::string Installer::helperPath() const { return m_places.bundlePath + "/" + installlayout::HELPER_PATH_IN_ROOT; }

std::string Installer::installedBundlePath() const { return m_places.applicationDir + installlayout::BUNDLE_DIR; }

bool Installer::shouldInstall() { return shouldInstall(defaultPlaces(), DiskUtil::shared()); }

bool Installer::shouldInstall(const Places& places, const DiskUtil& diskUtil)
{
    const std::string& bundle = places.bundlePath;
    debug(":bundle-path " + bundle);
    int index = 0;
    for (const auto& entry : platform::readMountTable(diskUtil.mountTablePath())) {
        if (!entry.source.starts_with("/dev/"))
            continue;
        const std::string& volume = entry.mountPoint;
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(volume == "/" ? volume : volume + "/"));
        const std::string prefix = ":[" + std::to_string(index++) + "]" + url.toString(QUrl::FullyEncoded).toStdString();
        debug(prefix);
        debug(prefix + " -> " + volume);
        if (volume == "/")
            continue;
        // The final "/" keeps the volume X from taking a tree on X2.
        if (!bundle.starts_with(volume + "/"))
            continue;
        debug(prefix + " is mounted volume");

        struct statvfs information {};
        if (::statvfs(volume.c_str(), &information) != 0) {
            debug(prefix + " file system info failed");
            continue;
        }
        const bool writable = !entry.isReadOnly();
        debug(prefix + " isRemovable:" + text(diskUtil.isRemovableDevice(entry.deviceNumber)) +
              " isWritable:" + text(writable) + " isUnmountable:" + text(true) + " description:" + entry.source +
              " type:" + entry.fileSystemType);
        if (writable)
            continue;
        if (diskUtil.isDiskImage(url)) {
            debug(prefix + " is dmg volume");
            return true;
        }
    }
    return false;
}

void Installer::install(Completion completion)
{
    const std::string folder = withoutLastComponent(m_places.bundlePath);
    auto self = shared_from_this();
    platform::DispatchQueue::global()->async([self, folder, completion = std::move(completion)] {
        self->runInstall(folder, completion);
    });
}

void Installer::runInstall(const std::string& folder, const Completion& completion)
{
    terminateRunningCopies();
    const std::string target = folder + "/";
    if (!runInstallerAsAdministrator(target, completion))
        return;
    startDetached(installedBundlePath() + "/" + installlayout::INSTALLER_PATH_IN_ROOT,
                  {EJECT_ARGUMENT, QString::fromStdString(target)});
    launchInstalledApplication();
    post(completion, std::nullopt);
}

void Installer::terminateRunningCopies()
{
    if (!m_places.instanceSocketPath)
        return;
    const std::string& socket = *m_places.instanceSocketPath;
    const auto root = InstanceSocketClient::send(socket, InstanceGuard::BUNDLE_PATH, true);
    if (!root || root->empty())
        return;
    if (QDir::cleanPath(QString::fromStdString(*root)) == QDir::cleanPath(QString::fromStdString(m_places.bundlePath)))
        return;
    InstanceSocketClient::send(socket, InstanceGuard::QUIT, false);
}

bool Installer::runInstallerAsAdministrator(const std::string& target, const Completion& completion)
{
    const std::string installer = installerPath();
    for (const std::string& program : {m_places.pkexecPath, installer}) {
        if (!isExecutableFile(program)) {
            post(completion, program + ":" + std::to_string(NOT_RUN_STATUS));
            return false;
        }
    }
    // env takes every argument with a "=" before the program for a variable, and a
    // volume's name may hold one: the installer is named from its own folder instead.
    std::vector<std::string> arguments {m_places.pkexecPath, ENV_PATH, "-C", withoutLastComponent(installer)};
    for (const char* name : DISPLAY_VARIABLES) {
        const char* value = std::getenv(name);
        if (value && *value)
            arguments.push_back(std::string(name) + "=" + value);
    }
    arguments.push_back("./" + fs::path(installer).filename().string());
    arguments.push_back(INSTALL_ARGUMENT);
    arguments.push_back(target);

    const auto result = platform::runChildProcess(arguments);
    if (result.status == 0)
        return true;
    if (result.status == AUTHORIZATION_DISMISSED_STATUS)
        post(completion, std::nullopt);
    else
        post(completion, platform::lastNonBlankLine(result.errorOutput) + ":" + std::to_string(result.status));
    return false;
}

void Installer::launchInstalledApplication()
{
    startDetached(installedBundlePath() + "/" + installlayout::APPLICATION_PATH_IN_ROOT, {});
}

void Installer::relaunch() { startDetached(helperPath(), {RELAUNCH_ARGUMENT}); }

void Installer::showFailureAlert(const std::string& message, std::function<void()> dismissed)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, localized(StringID::applicationName),
                                  QString::fromStdString(message), QMessageBox::NoButton);
    alert->setTextFormat(Qt::PlainText);
    QPushButton* ok = alert->addButton(localized(StringID::okButtonTitle), QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(alert, &QMessageBox::finished, alert, [dismissed = std::move(dismissed)] { dismissed(); });
    alert->show();
    alert->raise();
    alert->activateWindow();
}
