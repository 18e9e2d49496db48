// Installing from the disk image: the check of the volume the running tree lies on (a
// mount table and sysfs of our own), the install through a recording pkexec and
// recording installed programs, the start-up that hands over to it, and the relaunch
// through the built launch helper.
#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "application/AppDelegate.h"
#include "application/ApplicationTestSupport.h"
#include "application/Installer.h"
#include "lib/BundleIdentifier.h"
#include "lib/InstallLayout.h"
#include "platform/Dispatch.h"
#include "preferences/InstanceSocketClient.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// A shell script; `body` follows the interpreter line.
void writeScript(const fs::path& path, const std::string& body)
{
    writeText(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

// A single-quoted shell word.
std::string shellWord(const std::string& text)
{
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// A program that writes its arguments, one a line, to a new file "<name>.<pid>" in
// `records` (complete when it appears), writes `errorText` to standard error and exits
// with `status`.
void writeRecorder(const fs::path& path, const fs::path& records, const std::string& name, int status = 0,
                   const std::string& errorText = {})
{
    const std::string file = shellWord((records / name).string()) + ".$$";
    // The working folder goes to "<name>-cwd.<pid>" first.
    const std::string cwdFile = shellWord((records / name).string()) + "-cwd.$$";
    writeScript(path, "mkdir -p " + shellWord(records.string()) + "\n"
                      "pwd > " + cwdFile + "\n"
                      "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + file + ".tmp\n"
                      "mv " + file + ".tmp " + file + "\n" +
                      (errorText.empty() ? "" : "printf '%s\\n' " + shellWord(errorText) + " >&2\n") +
                      "exit " + std::to_string(status) + "\n");
}

// The argument lists recorded under `name`, in no particular order.
std::vector<std::vector<std::string>> recorded(const fs::path& records, const std::string& name)
{
    std::vector<std::vector<std::string>> calls;
    if (!fs::exists(records))
        return calls;
    for (const auto& entry : fs::directory_iterator(records)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with(name + ".") && !file.ends_with(".tmp"))
            calls.push_back(lines(readText(entry.path())));
    }
    return calls;
}

// A mount table and a sysfs block folder of our own, with mount points that exist.
class Disks {
public:
    explicit Disks(fs::path root) : m_root(std::move(root)) { fs::create_directories(sys()); }

    fs::path table() const { return m_root / "mountinfo"; }
    fs::path sys() const { return m_root / "sys-dev-block"; }
    DiskUtil util() const { return DiskUtil(table().string(), sys().string()); }

    // The mount point is made unless `exists` is false.
    void mount(const std::string& device, const fs::path& point, const std::string& options, const std::string& type,
               const std::string& source, bool exists = true)
    {
        if (exists)
            fs::create_directories(point);
        std::string escaped;
        for (char c : point.string())
            escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        m_text += std::to_string(30 + m_count++) + " 1 " + device + " / " + escaped + " " + options +
                  " shared:1 - " + type + " " + source + " " + options + "\n";
        writeText(table(), m_text);
    }
    void loopDevice(const std::string& device, bool removable = false)
    {
        writeText(sys() / device / "loop" / "backing_file", "/home/u/quillmere.img\n");
        writeText(sys() / device / "removable", removable ? "1\n" : "0\n");
    }

private:
    fs::path m_root;
    std::string m_text;
    int m_count = 0;
};

class InstallerTest : public testsupport::TempHomeTest {
protected:
    fs::path root() const { return home.path(); }
    fs::path records() const { return root() / "records"; }

    // A running tree in `folder`, a recording pkexec that runs what it is given (as
    // after an accepted authorization) and an installed tree of recording programs.
    Installer::Places places(const fs::path& folder)
    {
        Installer::Places places;
        places.bundlePath = (folder / "quillmere").string();
        places.applicationDir = (root() / "opt").string() + "/";
        places.pkexecPath = (root() / "bin" / "pkexec").string();
        setPkexec("exec \"$@\"\n");
        setImageInstaller(places, 0, "");
        writeRecorder(root() / "opt/quillmere/libexec/quillmereinstaller", records(), "eject");
        writeRecorder(root() / "opt/quillmere/bin/quillmere", records(), "launch");
        return places;
    }
    void setPkexec(const std::string& then)
    {
        const std::string file = shellWord((records() / "pkexec").string()) + ".$$";
        writeScript(root() / "bin" / "pkexec", "mkdir -p " + shellWord(records().string()) + "\n"
                                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + file + ".tmp\n"
                                                "mv " + file + ".tmp " + file + "\n" + then);
    }
    void setImageInstaller(const Installer::Places& places, int status, const std::string& errorText)
    {
        writeRecorder(fs::path(places.bundlePath) / "libexec/quillmereinstaller", records(), "installer", status,
                      errorText);
    }

    struct Outcome {
        int calls = 0;
        bool onMainThread = true;
        std::optional<std::string> message;
    };
    // Installs and waits until the task let go of the installer, then one more turn of
    // the main queue, so a second completion would have come.
    Outcome install(const Installer::Places& places)
    {
        auto outcome = std::make_shared<Outcome>();
        auto installer = std::make_shared<Installer>(places);
        std::weak_ptr<Installer> weak = installer;
        installer->install([outcome](std::optional<std::string> message) {
            ++outcome->calls;
            outcome->onMainThread = outcome->onMainThread && QThread::currentThread() == qApp->thread();
            outcome->message = std::move(message);
        });
        installer.reset();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return outcome->calls > 0 && weak.expired(); }, 30s));
        bool turned = false;
        platform::DispatchQueue::main()->async([&turned] { turned = true; });
        EXPECT_TRUE(testsupport::pumpUntil([&] { return turned; }));
        return *outcome;
    }
};

TEST_F(InstallerTest, ShouldInstallOnlyFromAReadOnlyDiskImageThatHoldsTheTree)
{
    const fs::path media = root() / "media";
    struct Case {
        const char* name;
        std::function<void(Disks&)> setUp;
        fs::path bundle;
        bool expected;
        std::vector<std::string> mountedVolumeLines;  // the " is mounted volume" lines' prefixes
    };
    const auto base = [&](Disks& disks) { disks.mount("8:1", "/", "rw,relatime", "ext4", "/dev/sda1"); };
    const std::vector<Case> cases {
        {"tree on the start-up volume", base, "/usr/local/quillmere", false, {}},
        {"X and X2 mounted, tree on X2",
         [&](Disks& disks) {
             base(disks);
             disks.mount("7:1", media / "X", "ro,nosuid", "iso9660", "/dev/loop1");
             disks.mount("7:2", media / "X2", "ro,nosuid", "iso9660", "/dev/loop2");
             disks.loopDevice("7:1");
             disks.loopDevice("7:2");
         },
         media / "X2" / "quillmere", true, {"[2]file://" + (media / "X2").string() + "/"}},
        {"writable disk image",
         [&](Disks& disks) {
             base(disks);
             disks.mount("7:1", media / "X", "rw,nosuid", "ext4", "/dev/loop1");
             disks.loopDevice("7:1");
         },
         media / "X" / "quillmere", false, {"[1]file://" + (media / "X").string() + "/"}},
        {"read-only disk that is no image",
         [&](Disks& disks) {
             base(disks);
             disks.mount("8:17", media / "X", "ro,nosuid", "vfat", "/dev/sdb1");
         },
         media / "X" / "quillmere", false, {"[1]file://" + (media / "X").string() + "/"}},
        {"mounts of no device are not volumes",
         [&](Disks& disks) {
             disks.mount("0:45", media / "X", "ro", "tmpfs", "tmpfs");
             disks.mount("7:1", media / "X2", "ro", "iso9660", "/dev/loop1");
             disks.loopDevice("7:1");
         },
         media / "X2" / "quillmere", true, {"[0]file://" + (media / "X2").string() + "/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root() / "disks");
        Disks disks(root() / "disks");
        c.setUp(disks);
        Installer::Places places;
        places.bundlePath = c.bundle.string();
        testsupport::LogCapture log("debug");
        EXPECT_EQ(Installer::shouldInstall(places, disks.util()), c.expected);
        std::vector<std::string> mounted;
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.level, 'd') << line.text;
            const std::string suffix = " is mounted volume";
            if (line.text.ends_with(suffix))
                mounted.push_back(line.text.substr(std::string("installer:").size(),
                                                   line.text.size() - suffix.size() - std::string("installer:").size()));
        }
        EXPECT_EQ(mounted, c.mountedVolumeLines);
    }
}

TEST_F(InstallerTest, ShouldInstallLogsEachStepAtDebugAndNothingAtInformation)
{
    const fs::path volume = root() / "media" / "My Disk";
    Disks disks(root() / "disks");
    disks.mount("8:1", "/", "rw,relatime", "ext4", "/dev/sda1");
    disks.mount("7:0", volume, "ro,nosuid,nodev", "iso9660", "/dev/loop0");
    disks.loopDevice("7:0", true);
    Installer::Places places;
    places.bundlePath = (volume / "quillmere").string();

    {
        testsupport::LogCapture log("debug");
        EXPECT_TRUE(Installer::shouldInstall(places, disks.util()));
        const std::string p = "installer:[1]" + QUrl::fromLocalFile(QString::fromStdString(volume.string()))
                                                            .toString(QUrl::FullyEncoded).toStdString() + "/";
        EXPECT_NE(p.find("My%20Disk/"), std::string::npos) << p;
        std::vector<std::string> texts;
        for (const auto& line : log.lines())
            texts.push_back(line.text);
        EXPECT_EQ(texts, (std::vector<std::string> {
                             "installer:bundle-path " + places.bundlePath,
                             "installer:[0]file:///",
                             "installer:[0]file:/// -> /",
                             p,
                             p + " -> " + volume.string(),
                             p + " is mounted volume",
                             p + " isRemovable:true isWritable:false isUnmountable:true description:/dev/loop0 type:iso9660",
                             p + " is dmg volume",
                         }));
    }
    {
        testsupport::LogCapture log("information");
        EXPECT_TRUE(Installer::shouldInstall(places, disks.util()));
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(InstallerTest, AVolumeWithoutFileSystemInformationIsPassedOver)
{
    const fs::path volume = root() / "media" / "Gone";
    Disks disks(root() / "disks");
    disks.mount("7:0", volume, "ro", "iso9660", "/dev/loop0", false);
    disks.loopDevice("7:0");
    Installer::Places places;
    places.bundlePath = (volume / "quillmere").string();
    testsupport::LogCapture log("debug");
    EXPECT_FALSE(Installer::shouldInstall(places, disks.util()));
    const auto logged = log.lines();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().text, "installer:[0]file://" + volume.string() + "/ file system info failed");
}

TEST_F(InstallerTest, DiskImageIsALoopDeviceWithABackingFileOrAPartitionOfOne)
{
    Disks disks(root() / "disks");
    disks.loopDevice("7:0");
    // A partition's entry lies in its disk's folder; /sys/dev/block links to it.
    writeText(disks.sys() / "7:0" / "loop0p1" / "partition", "1\n");
    fs::create_directory_symlink(disks.sys() / "7:0" / "loop0p1", disks.sys() / "259:0");
    writeText(disks.sys() / "8:0" / "removable", "1\n");
    const auto util = disks.util();
    struct Case {
        const char* device;
        bool image;
    };
    for (const Case c : {Case {"7:0", true}, Case {"259:0", true}, Case {"8:0", false}, Case {"9:9", false},
                         Case {"../7:0", false}, Case {"", false}}) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(util.isDiskImageDevice(c.device), c.image);
    }
    EXPECT_TRUE(util.isRemovableDevice("8:0"));
    EXPECT_FALSE(util.isRemovableDevice("7:0"));
    EXPECT_FALSE(util.isDiskImage(QUrl("https://example.com/")));
}

TEST_F(InstallerTest, InstallRunsTheImageInstallerAsAdministratorThenEjectsAndLaunches)
{
    // A volume name may hold quotes, blanks and "=", which env would take for a variable.
    for (const std::string volume : {"My 'Disk'", "Disk=1 \"$HOME\""}) {
        SCOPED_TRACE(volume);
        fs::remove_all(records());
        const fs::path folder = root() / volume;
        const auto outcome = install(places(folder));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(outcome.message, std::nullopt);

        const std::string target = folder.string() + "/";
        const auto pkexec = recorded(records(), "pkexec");
        ASSERT_EQ(pkexec.size(), 1u);
        ASSERT_GE(pkexec[0].size(), 2u);
        EXPECT_EQ(std::vector<std::string>(pkexec[0].end() - 2, pkexec[0].end()),
                  (std::vector<std::string> {"-install", target}));
        // What pkexec ran was the installer of the running tree, with these two arguments.
        EXPECT_EQ(recorded(records(), "installer"), (std::vector<std::vector<std::string>> {{"-install", target}}));

        QTRY_VERIFY(recorded(records(), "eject").size() == 1 && recorded(records(), "launch").size() == 1);
        EXPECT_EQ(recorded(records(), "eject")[0], (std::vector<std::string> {"-install2", target}));
        EXPECT_TRUE(recorded(records(), "launch")[0].empty());
        // Not in a folder of the image, which would keep it from being ejected.
        for (const char* name : {"eject-cwd", "launch-cwd"})
            EXPECT_EQ(recorded(records(), name), (std::vector<std::vector<std::string>> {{QDir::homePath().toStdString()}}));
    }
}

TEST_F(InstallerTest, FailuresAndTheDismissedAuthorizationEndWithoutEjectOrLaunch)
{
    const fs::path folder = root() / "My 'Disk'";
    const auto base = places(folder);
    struct Case {
        const char* name;
        std::function<Installer::Places()> setUp;
        std::optional<std::string> message;
        bool installerRuns;
    };
    const std::vector<Case> cases {
        {"authorization dismissed", [&] { setPkexec("exit 126\n"); return base; }, std::nullopt, false},
        {"not authorized",
         [&] { setPkexec("echo 'Error executing command'>&2; echo 'Not authorized' >&2; exit 127\n"); return base; },
         "Not authorized:127", false},
        {"the copy failed in the installer",
         [&] { setImageInstaller(base, 1, "copy failed"); return base; }, "copy failed:1", true},
        {"a failure without a message", [&] { setImageInstaller(base, 3, ""); return base; }, ":3", true},
        {"no pkexec",
         [&] {
             auto places = base;
             places.pkexecPath = (root() / "missing" / "pkexec").string();
             return places;
         },
         (root() / "missing" / "pkexec").string() + ":127", false},
        {"installer not executable",
         [&] {
             fs::permissions(base.bundlePath + "/libexec/quillmereinstaller", fs::perms::owner_read | fs::perms::owner_write);
             return base;
         },
         base.bundlePath + "/libexec/quillmereinstaller:127", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(records());
        places(folder);
        const auto outcome = install(c.setUp());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(recorded(records(), "installer").size(), c.installerRuns ? 1u : 0u);
    }

    // A good install last: its eject run and launch are the only ones ever started.
    fs::remove_all(records());
    EXPECT_EQ(install(places(folder)).message, std::nullopt);
    QTRY_VERIFY(recorded(records(), "eject").size() == 1 && recorded(records(), "launch").size() == 1);
    EXPECT_EQ(recorded(records(), "eject").size(), 1u);
    EXPECT_EQ(recorded(records(), "launch").size(), 1u);
}

// Stands in for a running copy's instance socket: answers "bundle-path?" with its root
// and records every command.
class StandInInstance {
public:
    StandInInstance(const std::string& path, std::string root) : m_root(std::move(root))
    {
        m_server.listen(QString::fromStdString(path));
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { read(socket); });
                read(socket);
            }
        });
    }
    bool isListening() const { return m_server.isListening(); }
    std::vector<std::string> commands;

private:
    void read(QLocalSocket* socket)
    {
        while (socket->canReadLine()) {
            const std::string command = socket->readLine().trimmed().toStdString();
            commands.push_back(command);
            if (command == InstanceGuard::BUNDLE_PATH)
                socket->write(QByteArray::fromStdString(m_root) + "\n");
        }
    }

    QLocalServer m_server;
    std::string m_root;
};

TEST_F(InstallerTest, AnotherRunningCopyIsAskedToQuitBeforeTheAuthorization)
{
    apptest::PrivateRuntime runtime;
    auto places = this->places(root() / "Image");
    places.instanceSocketPath = (runtime.path() / "standin.socket").string();
    struct Case {
        const char* name;
        std::string root;
        std::vector<std::string> commands;
    };
    for (const Case& c : {Case {"another tree", "/opt/quillmere", {"bundle-path?", "quit"}},
                          Case {"this tree", places.bundlePath + "/", {"bundle-path?"}}}) {
        SCOPED_TRACE(c.name);
        StandInInstance instance(*places.instanceSocketPath, c.root);
        ASSERT_TRUE(instance.isListening());
        setPkexec("exit 126\n");
        EXPECT_EQ(install(places).message, std::nullopt);
        QTRY_VERIFY(instance.commands.size() >= c.commands.size());
        EXPECT_EQ(instance.commands, c.commands);
    }
}

TEST_F(InstallerTest, StartUpFromTheImageInstallsInsteadOfStarting)
{
    apptest::PrivateRuntime runtime;
    const fs::path volume = root() / "media" / "Quillmere";
    Disks disks(root() / "disks");
    disks.mount("7:0", volume, "ro", "iso9660", "/dev/loop0");
    disks.loopDevice("7:0");

    struct Case {
        const char* name;
        int installerStatus;
        std::optional<std::string> alert;
    };
    for (const Case& c : {Case {"failure", 1, "copy failed:1"}, Case {"success", 0, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(SystemInfos::applicationDataPath());
        auto places = this->places(volume);
        setImageInstaller(places, c.installerStatus, "copy failed");
        int terminations = 0;
        auto delegate = std::make_shared<AppDelegate>(AppDelegate::Clock {}, [&] { ++terminations; });
        delegate->setInstallerPlaces(places, disks.util());
        delegate->applicationDidFinishLaunching();

        if (c.alert) {
            QMessageBox* alert = nullptr;
            QTRY_VERIFY((alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr);
            EXPECT_EQ(alert->text().toStdString(), *c.alert);
            EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(alert->buttons().size(), 1);
            EXPECT_EQ(terminations, 0);
            alert->defaultButton()->click();
        }
        QTRY_COMPARE(terminations, 1);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        if (!c.alert) {
            QTRY_VERIFY(recorded(records(), "eject").size() == 1 && recorded(records(), "launch").size() == 1);
        }
        EXPECT_FALSE(delegate->isInitialized());
        // No instance took the guard.
        EXPECT_FALSE(fs::exists(*InstanceGuard::socketPath(applicationBundleIdentifier)));

        delegate->applicationWillTerminate();
        std::vector<std::string> texts;
        for (const auto& line : apptest::readLog())
            texts.push_back(line.text);
        EXPECT_EQ(texts, (std::vector<std::string> {"application:start installer", "application:exit"}));
    }
}

// The processes of this one's children: from /proc, those whose parent it is.
std::vector<pid_t> childProcesses()
{
    std::vector<pid_t> children;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        // "pid (name) state ppid ...", where the name may hold blanks and parentheses.
        const auto nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(nameEnd + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == ::getpid())
            children.push_back(pid_t(std::stol(name)));
    }
    return children;
}

// While it lives, this process adopts what its children leave behind (the launch helper,
// which is started detached, and the application the helper starts detached in turn);
// at its end it kills and reaps every child left, so no instance outlives the test,
// whichever check failed.
class AdoptedProcesses {
public:
    AdoptedProcesses() { EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    ~AdoptedProcesses()
    {
        // In rounds: a helper killed while it starts the application hands that down to us.
        for (auto children = childProcesses(); !children.empty(); children = childProcesses()) {
            for (const pid_t child : children)
                ::kill(child, SIGKILL);
            for (const pid_t child : children)
                ::waitpid(child, nullptr, 0);
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    AdoptedProcesses(const AdoptedProcesses&) = delete;
    AdoptedProcesses& operator=(const AdoptedProcesses&) = delete;
};

TEST_F(InstallerTest, RelaunchStartsTheApplicationAgainOnceItQuit)
{
    apptest::PrivateRuntime runtime;
    // Ends before the runtime folder goes: the helper's start must not run on without its socket.
    AdoptedProcesses adopted;
    apptest::writeInitializeInfoCache();
    const auto startLines = [] {
        int count = 0;
        for (const auto& line : apptest::readLog())
            count += line.text.starts_with("application:next check new version ");
        return count;
    };
    const auto exitLines = [] {
        int count = 0;
        for (const auto& line : apptest::readLog())
            count += line.text == "application:exit";
        return count;
    };
    const std::string socket = *InstanceGuard::socketPath(applicationBundleIdentifier);

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QUILLMERE_PROGRAM, QStringList());
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return startLines() == 1; }, 30s));

    Installer::Places places;
    places.bundlePath = fs::path(QUILLMERE_PROGRAM).parent_path().parent_path().string();
    Installer(places).relaunch();
    InstanceSocketClient::send(socket, InstanceGuard::QUIT, false);
    // The helper waits this long for the running copy to quit; past it no second start comes.
    const auto helperLimit = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(installlayout::RELAUNCH_WAIT_LIMIT_SECONDS));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return first.state() == QProcess::NotRunning; }, helperLimit));
    EXPECT_EQ(first.exitCode(), 0);

    // The helper starts it within a step of the quit; its start-up takes what the first's did.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return startLines() == 2; }, 30s));
    InstanceSocketClient::send(socket, InstanceGuard::QUIT, false);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return exitLines() == 2; }, 30s));
}

}  // namespace
