// Dragging rows of a storage window out onto X Direct Save drop targets on an X display:
// a small target speaking xcb in the test, and Thunar. The window runs in a program of
// its own (probe/DragOutProbe.cpp) over a bucket of the test S3 server; xdotool drags.
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <csignal>
#include <iostream>
#include <filesystem>
#include <gtest/gtest.h>
#include <QMap>
#include <map>

#include "s3storage/AmazonS3StorageRootItem.h"
#include "support/LocalFiles.h"
#include "support/S3TestServer.h"
#include "support/StorageTestSupport.h"
#include "support/TestSupport.h"
#include "tests/storagewindow/StorageWindowTestSupport.h"
#include "tests/storagewindow/XdsTestTarget.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::pumpUntil;

const QRect TARGET_PLACE(700, 100, 400, 400);

std::string fileAddress(const fs::path& folder)
{
    return QUrl::fromLocalFile(QString::fromStdString(folder.string() + "/")).toString().toStdString();
}

std::string contentOf(const fs::path& file)
{
    const auto bytes = testsupport::readFile(file);
    return std::string(bytes.begin(), bytes.end());
}

class StorageDragOutXvfbTest : public testsupport::S3ServerTest {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
        S3ServerTest::SetUp();
        ASSERT_TRUE(server().putObjects(bucket, {{"a.txt", "alpha bytes"}, {"b.txt", "bravo bytes"},
                                                 {"c.txt", "charlie bytes"}, {"f/inner/deep.txt", "deep bytes"},
                                                 {"f/.hidden", "hidden bytes"}}));
        fs::create_directories(dest);
        fs::create_directories(trash);

        xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        ASSERT_TRUE(pumpUntil([&] { return xvfb.canReadLine(); }, 20s));
        display = ":" + QString::fromLatin1(xvfb.readLine().trimmed());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("HOME", QString::fromStdString(home.path().string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.configHome().string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(home.dataHome().string()));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString((home.path() / "cache").string()));
        environment.insert("NO_AT_BRIDGE", "1");

        probe.setProcessEnvironment(environment);
        // What it says on its error channel (an AddressSanitizer report) shows with the test's.
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&probe, &QProcess::readyReadStandardOutput, [this] {
            while (probe.canReadLine())
                lines.push_back(QString::fromUtf8(probe.readLine()).trimmed());
        });
        probe.start(DRAG_OUT_PROBE, {QString::fromStdString("http://localhost:" + std::to_string(server().port())),
                                     QString::fromStdString(bucket), viewKind()});
        ASSERT_TRUE(pumpUntil([&] { return rows().size() == 4 || probe.state() == QProcess::NotRunning; }, 30s));
        ASSERT_EQ(rows().size(), 4u);
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "probe said:\n" << lines.join('\n').toStdString() << "\n";
        for (QProcess* process : {&probe, &xvfb}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(process->processId()), SIGTERM);
            if (!process->waitForFinished(10000))
                process->kill();
        }
    }

    // The probe's view: "list" or "icon".
    virtual QString viewKind() const { return "list"; }

    // Runs xdotool on the display to its end.
    void tool(const QStringList& arguments)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment);
        xdotool.start("xdotool", arguments);
        ASSERT_TRUE(pumpUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 20s));
    }
    void toolAt(const char* command, QPoint point, const QStringList& more = {})
    {
        tool(QStringList{"mousemove", QString::number(point.x()), QString::number(point.y()), command} + more);
    }

    // The last value the probe told for each name of that kind ("row a.txt 10 20").
    std::map<std::string, QPoint> positions(const QString& kind) const
    {
        std::map<std::string, QPoint> found;
        for (const QString& line : lines) {
            const QStringList parts = line.split(' ');
            if (parts.value(0) != kind)
                continue;
            if (parts.size() == 2)
                found.clear();  // "<kind> none"
            else if (parts.size() == 4)
                found[parts[1].toStdString()] = QPoint(parts[2].toInt(), parts[3].toInt());
        }
        return found;
    }
    std::map<std::string, QPoint> rows() const { return positions("row"); }
    std::map<std::string, QPoint> buttons() const { return positions("button"); }
    QString last(const QString& kind) const
    {
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            if (line->startsWith(kind + " "))
                return *line;
        return {};
    }
    int count(const QString& line) const { return int(lines.count(line)); }

    // Presses on the row and moves until the probe's drag has started.
    bool startDrag(const std::string& row)
    {
        const int started = count("drag started");
        const QPoint from = rows().at(row);
        toolAt("mousedown", from, {"1"});
        for (const int step : {8, 16, 24, 40})
            tool({"mousemove", QString::number(from.x() + step), QString::number(from.y())});
        return pumpUntil([&] { return count("drag started") > started; }, 20s);
    }
    // Drops where the pointer is and waits until the drag's data has gone.
    bool drop()
    {
        const int gone = count("drag gone");
        tool({"mouseup", "1"});
        return pumpUntil([&] { return count("drag gone") > gone; }, 20s);
    }
    // Moves a started drag onto the test target and waits until the target accepts.
    bool overTarget(XdsTestTarget& target)
    {
        const QPoint center = target.place().center();
        tool({"mousemove", QString::number(center.x()), QString::number(center.y())});
        tool({"mousemove", QString::number(center.x() + 10), QString::number(center.y())});
        return pumpUntil([&] { return target.acceptedPositions() > 0; }, 20s);
    }
    // Drags the row onto the test target and drops once the target accepts.
    bool dragToTarget(XdsTestTarget& target, const std::string& row)
    {
        const int drops = target.drops();
        return startDrag(row) && overTarget(target) && drop()
            && pumpUntil([&] { return target.drops() > drops; }, 20s);
    }
    // The same onto a target that holds the drop: Qt keeps the drag.
    bool dropHeld(XdsTestTarget& target, const std::string& row)
    {
        const int held = target.heldDrops();
        if (!startDrag(row) || !overTarget(target))
            return false;
        tool({"mouseup", "1"});
        return pumpUntil([&] { return target.heldDrops() > held; }, 20s);
    }

    // Tells the probe a command.
    void command(const QString& line) { probe.write((line + "\n").toUtf8()); }
    // The questions the probe shows or opens once all that came before has run there;
    // -1 when it never answers.
    int questionsAfterAll()
    {
        const QString pong = "pong " + QString::number(++pings) + " ";
        command("ping " + QString::number(pings));
        QString answer;
        pumpUntil([&] {
            for (const QString& line : lines)
                if (line.startsWith(pong))
                    answer = line.mid(pong.size());
            return !answer.isEmpty() || probe.state() == QProcess::NotRunning;
        }, 20s);
        return answer.isEmpty() ? -1 : answer.toInt();
    }
    // A drag onto a target that never finishes outlives the view it came from, which
    // the command takes away: the view's end asks, saves and removes nothing, also when
    // the target asks for its save afterwards.
    void dragHeldAsTheViewGoes(const QString& takeAway, bool probeEnds)
    {
        XdsTestTarget target(display, TARGET_PLACE);
        ASSERT_TRUE(target.isOpen());
        target.setFolderAddress(fileAddress(dest));
        // As a move: the icon view's end of such a drag outside would ask to remove.
        target.setAcceptsAsMove(true);
        target.setHoldsDrops(true);
        ASSERT_TRUE(dropHeld(target, "a.txt"));
        const int gone = count("drag gone");
        command(takeAway);
        if (probeEnds) {
            ASSERT_TRUE(pumpUntil([&] { return probe.state() == QProcess::NotRunning; }, 30s));
            EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(probe.exitCode(), 0);
        } else {
            ASSERT_TRUE(pumpUntil([&] { return count("drag gone") > gone || probe.state() == QProcess::NotRunning; }, 20s));
            EXPECT_EQ(questionsAfterAll(), 0);
        }
        target.goOn();
        ASSERT_TRUE(pumpUntil([&] { return target.drops() == 1; }, 20s));
        EXPECT_FALSE(target.lastDrop().answer.has_value());
        if (!probeEnds) {
            EXPECT_EQ(questionsAfterAll(), 0);
        }
        for (const QString& line : lines)
            EXPECT_FALSE(line.startsWith("queue ") || (line.startsWith("button ") && line != "button none"))
                << line.toStdString();
        EXPECT_EQ(bucketNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "f"}));
        EXPECT_TRUE(fs::is_empty(dest));
    }
    void click(QPoint point) { toolAt("click", point, {"1"}); }

    // The bucket's top level, or that of a folder in it, as a fresh listing gives it.
    std::vector<std::string> bucketNames(const std::string& subfolder = {})
    {
        const auto root = std::make_shared<AmazonS3StorageRootItem>(
            "R", true, StorageCapability(), testsupport::S3TestServer::accessKeyId(),
            testsupport::S3TestServer::secretAccessKey(), "http://localhost:" + std::to_string(server().port()),
            S3::SignVersion::v4);
        std::optional<std::optional<StorageError>> answer;
        root->requestBucketList([&answer](std::optional<StorageError> error) { answer = std::move(error); });
        EXPECT_TRUE(pumpUntil([&] { return answer.has_value(); }, 30s));
        auto folder = storagewindowtest::child(root, bucket);
        if (folder && !subfolder.empty())
            folder = storagewindowtest::child(folder, subfolder);
        std::vector<std::string> names;
        if (!folder || !testsupport::runRequest(folder->enumChildrenRequest()).completed())
            return names;
        for (const auto& item : folder->children().value_or(StorageItem::Children()))
            names.push_back(item->displayName());
        return names;
    }

    testsupport::TempHome home;
    const fs::path dest = home.path() / "dest";
    const fs::path trash = home.dataHome() / "Trash" / "files";
    QProcess xvfb, probe;
    int pings = 0;
    QString display;
    QProcessEnvironment environment;
    QStringList lines;
};

TEST_F(StorageDragOutXvfbTest, ANonFileAddressGetsEAndTheTrashFolderRemovesOnlyOnYes)
{
    XdsTestTarget target(display, TARGET_PLACE);
    ASSERT_TRUE(target.isOpen());

    target.setFolderAddress("sftp://localhost" + dest.string() + "/");
    ASSERT_TRUE(dragToTarget(target, "a.txt"));
    EXPECT_EQ(target.lastDrop().suggestedName, "a.txt");
    EXPECT_EQ(target.lastDrop().answer, 'E');
    EXPECT_TRUE(pumpUntil([&] { return last("dragging") == "dragging none"; }, 20s));

    // Into the trash's files folder: a question, whose no removes nothing.
    target.setFolderAddress(fileAddress(trash));
    ASSERT_TRUE(dragToTarget(target, "b.txt"));
    EXPECT_EQ(target.lastDrop().answer, 'S');
    ASSERT_TRUE(pumpUntil([&] { return buttons().count("no") == 1; }, 20s));
    click(buttons().at("no"));
    ASSERT_TRUE(pumpUntil([&] { return buttons().empty(); }, 20s));

    ASSERT_TRUE(dragToTarget(target, "b.txt"));
    ASSERT_TRUE(pumpUntil([&] { return buttons().count("yes") == 1; }, 20s));
    click(buttons().at("yes"));
    // The one request of all three drops is the removal.
    ASSERT_TRUE(pumpUntil([&] { return last("queue") == "queue 1 1"; }, 30s)) << last("queue").toStdString();
    EXPECT_EQ(count("queue 2 0") + count("queue 2 1") + count("queue 2 2"), 0);
    EXPECT_EQ(bucketNames(), (std::vector<std::string>{"a.txt", "c.txt", "f"}));
    EXPECT_TRUE(fs::is_empty(trash));
    EXPECT_TRUE(fs::is_empty(dest));
}

TEST_F(StorageDragOutXvfbTest, ThreeItemsDroppedGoIntoTheOneFolderAndADropOnNothingStartsNothing)
{
    XdsTestTarget target(display, TARGET_PLACE);
    ASSERT_TRUE(target.isOpen());
    target.setFolderAddress(fileAddress(dest));

    // Dropped where no window takes drops: the drag is forgotten, nothing is queued.
    ASSERT_TRUE(startDrag("a.txt"));
    tool({"mousemove", "1200", "750"});
    ASSERT_TRUE(drop());
    ASSERT_TRUE(pumpUntil([&] { return last("dragging") == "dragging none"; }, 20s));

    // All three selected; the drag starts from the middle one, away from the clicks,
    // which a press on the same spot would make a double click.
    click(rows().at("a.txt"));
    toolAt("keydown", rows().at("c.txt"), {"shift", "click", "1", "keyup", "shift"});
    ASSERT_TRUE(dragToTarget(target, "b.txt"));
    EXPECT_EQ(target.lastDrop().suggestedName, "a.txt");
    EXPECT_EQ(target.lastDrop().answer, 'S');
    ASSERT_TRUE(pumpUntil([&] { return last("queue") == "queue 1 1"; }, 30s)) << last("queue").toStdString();
    EXPECT_EQ(contentOf(dest / "a.txt"), "alpha bytes");
    EXPECT_EQ(contentOf(dest / "b.txt"), "bravo bytes");
    EXPECT_EQ(contentOf(dest / "c.txt"), "charlie bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 3);
}

TEST_F(StorageDragOutXvfbTest, ADragOntoAFolderOfTheWindowStillMovesTheItemInThere)
{
    ASSERT_TRUE(startDrag("a.txt"));
    const int moves = count("drag action 2");
    const QPoint folder = rows().at("f");
    tool({"mousemove", QString::number(folder.x()), QString::number(folder.y() - 2)});
    tool({"mousemove", QString::number(folder.x()), QString::number(folder.y())});
    ASSERT_TRUE(pumpUntil([&] { return count("drag action 2") > moves; }, 20s));
    ASSERT_TRUE(drop());
    ASSERT_TRUE(pumpUntil([&] { return last("queue") == "queue 1 1"; }, 30s)) << last("queue").toStdString();
    EXPECT_EQ(bucketNames(), (std::vector<std::string>{"b.txt", "c.txt", "f"}));
    EXPECT_EQ(bucketNames("f"), (std::vector<std::string>{".hidden", "a.txt", "inner"}));
    EXPECT_TRUE(fs::is_empty(dest));
}

TEST_F(StorageDragOutXvfbTest, ADragHeldByItsTargetOutlivesTheWindowThatCloses)
{
    dragHeldAsTheViewGoes("close", false);
}

TEST_F(StorageDragOutXvfbTest, ADragHeldByItsTargetOutlivesTheListViewSwitchedToIcons)
{
    dragHeldAsTheViewGoes("view icon", false);
}

TEST_F(StorageDragOutXvfbTest, ADragHeldByItsTargetOutlivesTheWindowAsTheProgramQuits)
{
    dragHeldAsTheViewGoes("quit", true);
}

TEST_F(StorageDragOutXvfbTest, ALateSaveTakesItsOwnDragsItemsAndTheNewerDragStillSavesItsOwn)
{
    XdsTestTarget slow(display, QRect(700, 60, 300, 300));
    XdsTestTarget quick(display, QRect(700, 420, 300, 300));
    ASSERT_TRUE(slow.isOpen() && quick.isOpen());
    const fs::path first = home.path() / "first";
    const fs::path second = home.path() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    slow.setFolderAddress(fileAddress(first));
    slow.setHoldsDrops(true);
    quick.setFolderAddress(fileAddress(second));

    ASSERT_TRUE(dropHeld(slow, "a.txt"));
    // The first target asks for its save while the second drag goes on.
    ASSERT_TRUE(startDrag("b.txt"));
    slow.goOn();
    ASSERT_TRUE(pumpUntil([&] { return slow.drops() == 1; }, 20s));
    EXPECT_EQ(slow.lastDrop().suggestedName, "a.txt");
    EXPECT_EQ(slow.lastDrop().answer, 'S');
    ASSERT_TRUE(overTarget(quick));
    ASSERT_TRUE(drop());
    ASSERT_TRUE(pumpUntil([&] { return quick.drops() == 1; }, 20s));
    EXPECT_EQ(quick.lastDrop().suggestedName, "b.txt");
    EXPECT_EQ(quick.lastDrop().answer, 'S');

    ASSERT_TRUE(pumpUntil([&] { return last("queue") == "queue 2 2"; }, 30s)) << last("queue").toStdString();
    EXPECT_EQ(contentOf(first / "a.txt"), "alpha bytes");
    EXPECT_EQ(contentOf(second / "b.txt"), "bravo bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(first), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(second), fs::directory_iterator()), 1);
}

class StorageDragOutIconXvfbTest : public StorageDragOutXvfbTest {
protected:
    QString viewKind() const override { return "icon"; }
};

TEST_F(StorageDragOutIconXvfbTest, ATargetTakingAMoveGetsADownloadAndNothingIsRemoved)
{
    XdsTestTarget target(display, TARGET_PLACE);
    ASSERT_TRUE(target.isOpen());
    target.setFolderAddress(fileAddress(dest));
    target.setAcceptsAsMove(true);

    ASSERT_TRUE(dragToTarget(target, "c.txt"));
    EXPECT_EQ(target.lastDrop().answer, 'S');
    ASSERT_TRUE(pumpUntil([&] { return last("dragging") == "dragging none"; }, 20s));
    // A removal question would open with the end of the drag and show in the same report.
    EXPECT_TRUE(buttons().empty());
    ASSERT_TRUE(pumpUntil([&] { return last("queue") == "queue 1 1"; }, 30s)) << last("queue").toStdString();
    EXPECT_EQ(contentOf(dest / "c.txt"), "charlie bytes");
    EXPECT_EQ(bucketNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "f"}));
}

TEST_F(StorageDragOutIconXvfbTest, ADragHeldByItsTargetOutlivesTheIconViewSwitchedToTheList)
{
    dragHeldAsTheViewGoes("view list", false);
}

// Thunar, with a home and a session bus of its own, shows the empty folder `dest`.
class StorageDragOutThunarTest : public StorageDragOutXvfbTest {
protected:
    void SetUp() override
    {
        for (const char* tool : {"thunar", "dbus-daemon"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
        StorageDragOutXvfbTest::SetUp();
        if (HasFatalFailure())
            return;
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(pumpUntil([&] { return bus.canReadLine(); }, 20s));
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus.readLine()).trimmed());
        thunar.setProcessEnvironment(environment);
        thunar.start("thunar", {QString::fromStdString(dest.string())});
        QString window;
        ASSERT_TRUE(pumpUntil([&] { return !(window = output({"search", "--onlyvisible", "--name", "^dest"})).isEmpty(); }, 30s));
        window = window.section('\n', 0, 0);
        tool({"windowmove", "--sync", window, "620", "40"});
        QMap<QString, int> geometry;
        // Its first size may still change: it counts once it is the size Thunar starts with.
        ASSERT_TRUE(pumpUntil([&] {
            for (const QString& line : output({"getwindowgeometry", "--shell", window}).split('\n'))
                geometry[line.section('=', 0, 0)] = line.section('=', 1).toInt();
            return geometry["WIDTH"] >= 500 && geometry["HEIGHT"] >= 400;
        }, 20s));
        // Well right of the side pane and below the bars: the folder's own view.
        dropPoint = QPoint(geometry["X"] + geometry["WIDTH"] * 3 / 4, geometry["Y"] + geometry["HEIGHT"] * 2 / 3);
    }

    void TearDown() override
    {
        for (QProcess* process : {&thunar, &bus}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(10000))
                process->kill();
        }
        StorageDragOutXvfbTest::TearDown();
    }

    QString output(const QStringList& arguments)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment);
        xdotool.start("xdotool", arguments);
        pumpUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 20s);
        return QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
    }

    // Drags the row over Thunar's view and drops once Thunar takes it as a copy.
    bool dragToThunar(const std::string& row)
    {
        if (!startDrag(row))
            return false;
        const int accepted = count("drag action 1");
        tool({"mousemove", QString::number(dropPoint.x() - 10), QString::number(dropPoint.y())});
        // A source asks again only when the pointer moves: a view still loading its
        // folder may refuse the first time.
        bool taken = false;
        for (int move = 0; move < 20 && !taken; ++move) {
            tool({"mousemove", QString::number(dropPoint.x() + move % 2), QString::number(dropPoint.y())});
            taken = pumpUntil([&] { return count("drag action 1") > accepted; }, 1s);
        }
        if (!taken)
            return false;
        screenshot("over-thunar-" + row);
        return drop();
    }

    // With DRAG_OUT_SCREENSHOTS naming a folder, the screen goes there as a PNG.
    void screenshot(const std::string& name)
    {
        const QString folder = qEnvironmentVariable("DRAG_OUT_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QProcess import;
        import.setProcessEnvironment(environment);
        import.start("import", {"-window", "root", folder + "/" + QString::fromStdString(name) + ".png"});
        pumpUntil([&] { return import.state() == QProcess::NotRunning; }, 20s);
    }

    QProcess bus, thunar;
    QPoint dropPoint;
};

TEST_F(StorageDragOutThunarTest, AFileAndAFolderArriveWithTheServersBytesAndAnOverwriteAsksFirst)
{
    ASSERT_TRUE(dragToThunar("a.txt"));
    ASSERT_TRUE(pumpUntil([&] { return last("queue") == "queue 1 1"; }, 30s)) << last("queue").toStdString();
    EXPECT_EQ(contentOf(dest / "a.txt"), "alpha bytes");

    ASSERT_TRUE(dragToThunar("f"));
    ASSERT_TRUE(pumpUntil([&] { return last("queue") == "queue 2 2"; }, 30s)) << last("queue").toStdString();
    EXPECT_EQ(contentOf(dest / "f" / "inner" / "deep.txt"), "deep bytes");
    EXPECT_EQ(contentOf(dest / "f" / ".hidden"), "hidden bytes");
    screenshot("downloaded");

    // A file of that name is there: the question comes, and Stop keeps its bytes.
    testsupport::writeFile(dest / "b.txt", StorageBytes{'o', 'l', 'd'});
    ASSERT_TRUE(dragToThunar("b.txt"));
    ASSERT_TRUE(pumpUntil([&] { return buttons().count("stop") == 1; }, 30s));
    screenshot("overwrite-question");
    click(buttons().at("stop"));
    ASSERT_TRUE(pumpUntil([&] { return last("queue") == "queue 3 3"; }, 30s)) << last("queue").toStdString();
    EXPECT_EQ(contentOf(dest / "b.txt"), "old");
    EXPECT_TRUE(buttons().empty());
}

}  // namespace
