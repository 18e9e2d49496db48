#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <thread>

#include "InstallerTestSupport.h"
#include "installer/DiskImageEjector.h"
#include "installer/MountInfo.h"

using namespace installertest;
using installer::MountedVolume;

TEST(MountInfoTest, DeviceVolumesAndTheDeepestHolder)
{
    const std::string table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:35 / /media rw - tmpfs tmpfs rw\n"
        "41 40 7:6 / /media/u/A rw shared:5 - iso9660 /dev/loop6 ro\n"
        "42 40 7:7 / /media/u/A\\040B rw shared:6 master:2 - hfsplus /dev/loop7 ro\n"
        "43 42 0:36 / /media/u/A\\040B/inner rw - tmpfs none rw\n"
        "44 40 7:8 / /media/u/A/nested rw - ext4 /dev/loop8 rw\n"
        "45 40 0:37 / /media/u/tab\\011back\\134slash rw - ext4 /dev/loop9 rw\n"
        "broken line\n";
    const auto volumes = installer::parseMountInfo(table);
    EXPECT_EQ(volumes, (std::vector<MountedVolume> {{"/media/u/A", "/dev/loop6"},
                                                    {"/media/u/A B", "/dev/loop7"},
                                                    {"/media/u/A/nested", "/dev/loop8"},
                                                    {"/media/u/tab\tback\\slash", "/dev/loop9"}}));

    struct Case {
        const char* path;
        std::optional<std::string> device;
    };
    const Case cases[] = {
        {"/media/u/A/quillmere", "/dev/loop6"},
        {"/media/u/A B/quillmere", "/dev/loop7"},
        {"/media/u/A B/inner/x", "/dev/loop7"},
        {"/media/u/A/nested/x", "/dev/loop8"},
        {"/media/u/A", std::nullopt},
        {"/media/u/AB/x", std::nullopt},
        {"/home/u/x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto volume = installer::getDMGMountPointURL(c.path, volumes);
        EXPECT_EQ(volume ? std::optional<std::string>(volume->device) : std::nullopt, c.device) << c.path;
    }
}

namespace {

// A fake udisksctl first on PATH that writes each call to a file, refuses `refusals`
// unmounts, and then takes the volume away: it removes the path, or drops the volume
// from the mount table.
class EjectionTest : public InstallerTest {
protected:
    EjectionTest()
    {
        if (const char* path = getenv("PATH"))
            m_oldPath = path;
    }
    void SetUp() override
    {
        InstallerTest::SetUp();
        fs::create_directories(fakeBin());
        fs::create_directories(volume() / "quillmere/bin");
        writeFile(mountInfo(),
                  "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                  "40 22 0:35 / " + (home.path() / "vol").string() + " rw - tmpfs tmpfs rw\n"
                  "41 40 7:6 / " + (home.path() / "vol/A").string() + " rw shared:5 - iso9660 /dev/loop6 ro\n"
                  "42 40 7:7 / " + (home.path() / "vol/A\\040B").string() + " rw shared:6 - hfsplus /dev/loop7 ro\n"
                  "43 42 0:36 / " + (home.path() / "vol/A\\040B/quillmere").string() + " rw - tmpfs none rw\n");
    }
    void TearDown() override { setenv("PATH", m_oldPath.c_str(), 1); }

    fs::path fakeBin() const { return home.path() / "fakebin"; }
    fs::path calls() const { return home.path() / "calls"; }
    fs::path mountInfo() const { return home.path() / "mountinfo"; }
    fs::path volume() const { return home.path() / "vol/A B"; }
    fs::path insideVolume() const { return volume() / "quillmere/bin"; }

    enum class Away { path, mount };
    void installFake(int refusals, Away away)
    {
        const std::string takeAway = away == Away::path ? "rm -rf '" + volume().string() + "'"
                                                        : "sed -i '/loop7/d' '" + mountInfo().string() + "'";
        writeFile(fakeBin() / "udisksctl",
                  "#!/bin/sh\n"
                  "echo \"$*\" >> '" + calls().string() + "'\n"
                  "if [ \"$1\" = unmount ]; then\n"
                  "  n=$(cat '" + (home.path() / "count").string() + "' 2>/dev/null || echo 0)\n"
                  "  if [ \"$n\" -lt " + std::to_string(refusals) + " ]; then\n"
                  "    echo $((n + 1)) > '" + (home.path() / "count").string() + "'\n"
                  "    echo 'Error unmounting: target is busy' >&2\n"
                  "    exit 1\n"
                  "  fi\n"
                  "  " + takeAway + "\n"
                  "fi\n"
                  "exit 0\n",
                  fs::perms(0755));
        setenv("PATH", (fakeBin().string() + ":" + m_oldPath).c_str(), 1);
    }

    installer::InstallerSettings ejectSettings() const
    {
        auto s = settings();
        s.mountInfoPath = mountInfo().string();
        // No entries: each device is its own loop device.
        s.sysBlockPath = (home.path() / "sys/class/block").string();
        return s;
    }

    std::vector<std::string> callLines() const { return splitLines(readFile(calls())); }

    std::string m_oldPath;
};

std::vector<std::string> repeated(const std::string& line, int count) { return std::vector<std::string>(size_t(count), line); }

}  // namespace

TEST_F(EjectionTest, AttemptsUntilThePathIsGoneAtMostSeven)
{
    const std::string unmount = "unmount -b /dev/loop7";
    const std::string loopDelete = "loop-delete -b /dev/loop7";
    struct Case {
        const char* name;
        int refusals;
        Away away;
        bool pathAtStart;
        std::vector<std::string> expectedCalls;
        std::string result;
    };
    std::vector<std::string> twiceRefused = repeated(unmount, 3);
    twiceRefused.push_back(loopDelete);
    const Case cases[] = {
        {"gone at start", 0, Away::path, false, {}, "unmount succeeded"},
        {"accepted at once", 0, Away::path, true, {unmount, loopDelete}, "unmount succeeded"},
        {"refused twice", 2, Away::path, true, twiceRefused, "unmount succeeded"},
        {"always refused", 1000, Away::path, true, repeated(unmount, 7), "failed"},
        {"no longer mounted, the path stays", 0, Away::mount, true, {unmount, loopDelete}, "unmount succeeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fs::remove(calls());
        fs::remove(home.path() / "count");
        installFake(c.refusals, c.away);
        if (!c.pathAtStart)
            fs::remove_all(volume());

        auto window = start({"-install2", insideVolume().string()}, ejectSettings());
        EXPECT_DOUBLE_EQ(window->progress(), 1.0);
        ASSERT_TRUE(waitClosed(*window));
        EXPECT_EQ(callLines(), c.expectedCalls);
        EXPECT_EQ(resultLines(*window), (std::vector<std::string> {"unmount " + insideVolume().string(), c.result}));
        EXPECT_EQ(window->hasFailed(), c.result == "failed");
        EXPECT_FALSE(window->resultButton->isEnabled()) << "the pane stays shut";
    }
}

TEST_F(EjectionTest, APathOnNoVolumeOrAMissingToolFails)
{
    // On no volume: no attempt reaches udisksctl.
    installFake(0, Away::path);
    const fs::path elsewhere = home.path() / "elsewhere";
    fs::create_directories(elsewhere);
    {
        auto window = start({"-install2", elsewhere.string()}, ejectSettings());
        ASSERT_TRUE(waitClosed(*window));
        EXPECT_EQ(resultLines(*window), (std::vector<std::string> {"unmount " + elsewhere.string(), "failed"}));
        EXPECT_TRUE(window->hasFailed());
        EXPECT_FALSE(fs::exists(calls()));
        const auto messages = logMessages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), "d getDMGMountPointURL failed"), messages.end());
        EXPECT_NE(std::find(messages.begin(), messages.end(), "n unmount " + elsewhere.string()), messages.end());
    }

    // Without udisksctl on PATH every attempt is refused.
    setenv("PATH", (home.path() / "empty").c_str(), 1);
    auto window = start({"-install2", insideVolume().string()}, ejectSettings());
    ASSERT_TRUE(waitClosed(*window));
    EXPECT_EQ(resultLines(*window).back(), "failed");
    EXPECT_TRUE(fs::exists(insideVolume()));
}

namespace {

// A small /sys: loop0 holds an image with a partition table, mounted from loop0p1;
// loop3 holds one without, mounted whole.
class LoopDeviceTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        const fs::path devices = sys() / "devices/virtual/block";
        writeFile(devices / "loop0/dev", "7:0\n");
        writeFile(devices / "loop0/loop0p1/partition", "1\n");
        writeFile(devices / "loop3/dev", "7:3\n");
        fs::create_directories(block());
        for (const auto* entry : {"loop0", "loop0/loop0p1", "loop3"})
            fs::create_symlink(fs::path("../../devices/virtual/block") / entry, block() / fs::path(entry).filename());
    }
    fs::path sys() const { return home.path() / "sys"; }
    fs::path block() const { return sys() / "class/block"; }
};

}  // namespace

TEST_F(LoopDeviceTest, UnmountsTheMountedDeviceThenDeletesItsLoopDevice)
{
    using Result = installer::DiskImageEjector::Result;
    struct Case {
        const char* name;
        std::string device;
        std::string refused;  // the command the runner refuses, if any
        std::vector<std::string> expectedCommands;
        Result result;
    };
    const Case cases[] = {
        {"whole image", "/dev/loop3", "", {"unmount -b /dev/loop3", "loop-delete -b /dev/loop3"}, Result::succeeded},
        {"partition", "/dev/loop0p1", "", {"unmount -b /dev/loop0p1", "loop-delete -b /dev/loop0"}, Result::succeeded},
        {"disk of a partitioned image", "/dev/loop0", "", {"unmount -b /dev/loop0", "loop-delete -b /dev/loop0"},
         Result::succeeded},
        {"no entry in /sys", "/dev/loop9", "", {"unmount -b /dev/loop9", "loop-delete -b /dev/loop9"}, Result::succeeded},
        {"unmount refused", "/dev/loop0p1", "unmount", {"unmount -b /dev/loop0p1"}, Result::failedUnmount},
        {"loop-delete refused", "/dev/loop0p1", "loop-delete", {"unmount -b /dev/loop0p1", "loop-delete -b /dev/loop0"},
         Result::failedEject},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> commands;
        bool commandsOnMainThread = true;
        // Answers from the event loop, as a finished process would.
        auto recorder = [&](const QStringList& arguments, std::function<void(bool)> done) {
            commands.push_back(arguments.join(' ').toStdString());
            commandsOnMainThread = commandsOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            const bool accepted = arguments.value(0).toStdString() != c.refused;
            QTimer::singleShot(0, QCoreApplication::instance(), [done, accepted] { done(accepted); });
        };
        std::optional<Result> result;
        bool completedOnMainThread = false;
        auto ejector = std::make_shared<installer::DiskImageEjector>(block().string(), recorder);
        // The first attempt starts on the installer's work thread.
        std::thread([&, ejector] {
            ejector->eject({"/media/u/image", c.device}, [&](Result r) {
                completedOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                result = r;
            });
        }).join();
        ejector.reset();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.result);
        EXPECT_EQ(commands, c.expectedCommands);
        EXPECT_TRUE(commandsOnMainThread);
        EXPECT_TRUE(completedOnMainThread);
    }
}
