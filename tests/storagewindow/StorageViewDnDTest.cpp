#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "lib/Constants.h"
#include "lib/view/PasteboardData.h"
#include "storagewindow/StorageViewDnD.h"
#include "support/LocalFiles.h"
#include "support/TestSupport.h"
#include "tests/storagewindow/StorageCommandTestSupport.h"

namespace {

using namespace storagewindowtest;
using DropType = StorageViewDnD::DropType;
using DropItem = StorageViewDnD::DropItem;
using Items = StorageViewDnD::Items;

const QString FILES = PBOARD_TYPE_FILENAMES;
const QString URLS = PBOARD_TYPE_URL;
const QString INTERNAL = QString::fromStdString(PBOARD_TYPE_DND_INTERNAL);

constexpr Qt::DropAction NONE = Qt::IgnoreAction;
constexpr Qt::DropAction COPY = Qt::CopyAction;
constexpr Qt::DropAction MOVE = Qt::MoveAction;

// Two storages: "alpha" takes everything; "vroot" takes neither uploads nor folders.
ItemTree makeTree()
{
    const auto folder = [](const char* name) {
        return Spec{.name = name, .folder = true, .upload = true, .createFolder = true};
    };
    ItemTree tree;
    tree.add(folder("alpha"));
    tree.add(folder("A"), "alpha");
    tree.add(folder("sub"), "A");
    tree.add({.name = "f.txt"}, "A");
    tree.add(folder("B"), "alpha");
    tree.add({.name = "g.txt"}, "alpha");
    tree.add({.name = "vroot", .folder = true});
    tree.add({.name = "v.txt"}, "vroot");
    return tree;
}

// A drag-and-drop object whose modifiers the test holds.
class StorageViewDnDTest : public ::testing::Test {
protected:
    std::unique_ptr<QMimeData> data(const PasteboardItems& items) { return std::unique_ptr<QMimeData>(makeMimeData(items)); }

    const ItemTree tree = makeTree();
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Shared, as the views hold it: the data of a drag reaches it weakly.
    const std::shared_ptr<StorageViewDnD> held = std::make_shared<StorageViewDnD>([this] { return modifiers; });
    StorageViewDnD& dnd = *held;
};

struct OperationCase {
    const char* name;
    PasteboardItems data;
    const char* target;  // "" for none
    Qt::DropAction plain;
    Qt::DropAction withCtrl;
};

TEST_F(StorageViewDnDTest, TheOperationFollowsWhatIsDroppedWhereAndCtrl)
{
    const OperationCase cases[] = {
        {"local files", {{FILES, {"/tmp/x.txt", "/tmp/y"}}}, "A", COPY, COPY},
        {"local files onto a folder taking nothing", {{FILES, {"/tmp/x.txt"}}}, "vroot", COPY, COPY},
        {"http address", {{URLS, {"http://example.com/a.txt"}}}, "A", NONE, NONE},
        {"https address", {{URLS, {"https://example.com/a.txt"}}}, "A", NONE, NONE},
        {"ftp address alone", {{URLS, {"ftp://example.com/a.txt"}}}, "A", NONE, NONE},
        {"files win over internal paths", {{FILES, {"/tmp/x.txt"}}, {INTERNAL, {"/alpha/A/"}}}, "A", COPY, COPY},
        {"a sibling folder", {{INTERNAL, {"/alpha/B/"}}}, "A", MOVE, COPY},
        {"a file up into the root", {{INTERNAL, {"/alpha/A/f.txt"}}}, "alpha", MOVE, COPY},
        {"a folder onto itself", {{INTERNAL, {"/alpha/A/"}}}, "A", NONE, NONE},
        {"a file into its own folder", {{INTERNAL, {"/alpha/A/f.txt"}}}, "A", NONE, NONE},
        {"a folder into its child", {{INTERNAL, {"/alpha/A/"}}}, "sub", NONE, NONE},
        {"the root into a folder", {{INTERNAL, {"/alpha/"}}}, "A", NONE, NONE},
        {"one refused among several", {{INTERNAL, {"/alpha/B/", "/alpha/A/f.txt"}}}, "A", NONE, NONE},
        {"another account", {{INTERNAL, {"/beta/A/"}}}, "A", COPY, COPY},
        {"another account, its root's name only", {{INTERNAL, {"/beta/"}}}, "sub", COPY, COPY},
        {"an internal path naming no storage", {{INTERNAL, {"alpha"}}}, "A", NONE, NONE},
        {"an empty internal path", {{INTERNAL, {""}}}, "A", NONE, NONE},
        {"no internal path", {{INTERNAL, {}}}, "A", NONE, NONE},
        {"no target", {{INTERNAL, {"/alpha/B/"}}}, "", NONE, NONE},
        {"nothing usable", {{QStringLiteral("text/x-other"), {"a"}}}, "A", NONE, NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dropped = data(c.data);
        modifiers = Qt::NoModifier;
        EXPECT_EQ(dnd.dropOperation(dropped.get(), tree[c.target]), c.plain);
        modifiers = Qt::ControlModifier | Qt::ShiftModifier;
        EXPECT_EQ(dnd.dropOperation(dropped.get(), tree[c.target]), c.withCtrl);
    }
    EXPECT_EQ(dnd.dropOperation(nullptr, tree["A"]), NONE);
}

TEST_F(StorageViewDnDTest, DropItemsAreAllOfTheFirstUsableKind)
{
    const struct {
        const char* name;
        PasteboardItems data;
        std::vector<DropItem> items;
    } cases[] = {
        {"files in order", {{FILES, {"/tmp/b", "/tmp/a"}}}, {{DropType::file, "/tmp/b"}, {DropType::file, "/tmp/a"}}},
        {"files before internal paths", {{FILES, {"/tmp/b"}}, {INTERNAL, {"/alpha/A/"}}}, {{DropType::file, "/tmp/b"}}},
        {"https", {{URLS, {"https://example.com/a%20b"}}}, {{DropType::url, "https://example.com/a%20b"}}},
        {"ftp", {{URLS, {"ftp://example.com/a"}}}, {}},
        {"the first web address counts", {{URLS, {"ftp://example.com/a", "http://example.com/b"}}}, {}},
        {"a web address before internal paths", {{URLS, {"http://example.com/"}}, {INTERNAL, {"/alpha/A/"}}},
         {{DropType::url, "http://example.com/"}}},
        {"internal paths in order", {{INTERNAL, {"/alpha/B/", "/alpha/g.txt"}}},
         {{DropType::internal, "/alpha/B/"}, {DropType::internal, "/alpha/g.txt"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dnd.readDropItems(data(c.data).get()), c.items);
    }
    EXPECT_TRUE(dnd.readDropItems(nullptr).empty());
    // Internal paths that are not a list of texts give nothing.
    QMimeData broken;
    broken.setData(mimeFormat(INTERNAL), "{\"a\": 1}");
    EXPECT_TRUE(dnd.readDropItems(&broken).empty());
}

TEST_F(StorageViewDnDTest, TheFolderThatTakesADrop)
{
    const struct {
        const char* item;
        const char* folder;  // "" for none
    } cases[] = {
        {"A", "A"}, {"f.txt", "A"}, {"alpha", "alpha"}, {"g.txt", "alpha"}, {"vroot", ""}, {"v.txt", ""}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(StorageViewDnD::canDropInto(tree[c.item]), tree[c.folder]);
    }
    // A file without a folder.
    const auto loose = std::make_shared<TestItem>(Spec{.name = "loose"}, nullptr);
    EXPECT_EQ(StorageViewDnD::canDropInto(loose), nullptr);
}

// The actions a view hands over, recorded.
struct DropActions {
    StorageViewDnD::CopyLocalFilesAction copyLocalFiles()
    {
        return [this](const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& target) {
            calls.push_back("copyLocalFiles " + joined(paths) + " to " + target->name());
        };
    }
    StorageViewDnD::CopyOrMoveItemsAction copyOrMoveItems()
    {
        return [this](const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& target, bool moves) {
            calls.push_back(std::string(moves ? "move " : "copy ") + joined(paths) + " to " + target->name());
        };
    }
    static std::string joined(const std::vector<std::string>& paths)
    {
        std::string text;
        for (const auto& path : paths)
            text += (text.empty() ? "" : ",") + path;
        return text;
    }
    std::vector<std::string> calls;
};

TEST_F(StorageViewDnDTest, RefusedDropsDoNothingAndAcceptedOnesRunOnceAsTheDropSays)
{
    const struct {
        const char* name;
        PasteboardItems data;
        const char* target;
        Qt::KeyboardModifiers whileDragging;
        Qt::KeyboardModifiers atDrop;
        std::vector<std::string> calls;
    } cases[] = {
        {"a folder into its child", {{INTERNAL, {"/alpha/A/"}}}, "sub", Qt::NoModifier, Qt::NoModifier, {}},
        {"a folder into its child, Ctrl pressed at the drop", {{INTERNAL, {"/alpha/A/"}}}, "sub", Qt::NoModifier,
         Qt::ControlModifier, {}},
        {"a folder into its child, Ctrl released at the drop", {{INTERNAL, {"/alpha/A/"}}}, "sub",
         Qt::ControlModifier, Qt::NoModifier, {}},
        {"a file into its own folder with Ctrl", {{INTERNAL, {"/alpha/A/f.txt"}}}, "A", Qt::ControlModifier,
         Qt::ControlModifier, {}},
        {"a sibling folder", {{INTERNAL, {"/alpha/B/"}}}, "A", Qt::NoModifier, Qt::NoModifier,
         {"move /alpha/B/ to A"}},
        {"a sibling folder, Ctrl pressed at the drop", {{INTERNAL, {"/alpha/B/"}}}, "A", Qt::NoModifier,
         Qt::ControlModifier, {"copy /alpha/B/ to A"}},
        {"a sibling folder, Ctrl released at the drop", {{INTERNAL, {"/alpha/B/", "/alpha/g.txt"}}}, "A",
         Qt::ControlModifier, Qt::NoModifier, {"move /alpha/B/,/alpha/g.txt to A"}},
        {"another account", {{INTERNAL, {"/beta/x"}}}, "A", Qt::NoModifier, Qt::NoModifier, {"copy /beta/x to A"}},
        {"local files", {{FILES, {"/tmp/x", "/tmp/y"}}}, "A", Qt::NoModifier, Qt::ControlModifier,
         {"copyLocalFiles /tmp/x,/tmp/y to A"}},
        {"a web address", {{URLS, {"https://example.com/"}}}, "A", Qt::NoModifier, Qt::NoModifier, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dropped = data(c.data);
        DropActions actions;
        modifiers = c.whileDragging;
        dnd.dropOperation(dropped.get(), tree[c.target]);
        modifiers = c.atDrop;
        dnd.validateDrop(dropped.get(), tree[c.target], actions.copyLocalFiles(), actions.copyOrMoveItems());
        EXPECT_EQ(actions.calls, c.calls);
    }
    DropActions actions;
    dnd.validateDrop(nullptr, tree["A"], actions.copyLocalFiles(), actions.copyOrMoveItems());
    dnd.validateDrop(data({{INTERNAL, {"/alpha/B/"}}}).get(), nullptr, actions.copyLocalFiles(),
                     actions.copyOrMoveItems());
    EXPECT_TRUE(actions.calls.empty());
}

class StorageViewDragTest : public StorageViewDnDTest {
protected:
    std::string trash() const { return (home.dataHome() / "Trash" / "files").string(); }
    static QUrl fileUrl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

    testsupport::TempHome home;
    RecordingCommands accessor;
};

TEST_F(StorageViewDragTest, AStartedDragCarriesTheInternalPathsInOrderAndTheFirstNameForXds)
{
    QMimeData first;
    EXPECT_TRUE(dnd.writeItems(tree.list({"f.txt", "B", "alpha"}), first));
    EXPECT_EQ(first.formats(), (QStringList{mimeFormat(INTERNAL), DirectSaveMimeData::TYPE}));
    EXPECT_EQ(first.data(DirectSaveMimeData::TYPE), QByteArray("f.txt"));
    EXPECT_EQ(propertyList(first, INTERNAL), (QStringList{"/alpha/A/f.txt", "/alpha/B/", "/alpha/"}));
    ASSERT_TRUE(dnd.draggingItems());
    EXPECT_EQ(*dnd.draggingItems(), tree.list({"f.txt", "B", "alpha"}));

    // The next drag starts afresh; what it writes reads back as its internal paths.
    QMimeData second;
    dnd.writeItems(tree.list({"g.txt"}), second);
    EXPECT_EQ(*dnd.draggingItems(), tree.list({"g.txt"}));
    EXPECT_EQ(dnd.readDropItems(&second), (std::vector<DropItem>{{DropType::internal, "/alpha/g.txt"}}));
}

TEST_F(StorageViewDragTest, ADragEndingInAFolderDownloadsTheDraggedItems)
{
    QMimeData dragged;
    dnd.writeItems(tree.list({"f.txt", "B", "g.txt"}), dragged);
    // Not a file URL: nothing.
    EXPECT_TRUE(dnd.dragEnded(QUrl("http://example.com/dir/"), tree.list({"f.txt", "B", "g.txt"}), accessor).empty());
    EXPECT_TRUE(accessor.calls.empty());

    // Three items: no names, all three downloaded there.
    EXPECT_TRUE(dnd.dragEnded(fileUrl("/tmp/dest"), tree.list({"f.txt", "B", "g.txt"}), accessor).empty());
    EXPECT_EQ(accessor.calls, std::vector<std::string>{"downloadItems f.txt,B,g.txt to /tmp/dest"});

    // One item: its name. The remembered items are downloaded, the given ones only named.
    accessor.calls.clear();
    dnd.writeItems(tree.list({"f.txt"}), dragged);
    EXPECT_EQ(dnd.dragEnded(fileUrl("/tmp/dest"), tree.list({"g.txt"}), accessor), std::vector<std::string>{"g.txt"});
    EXPECT_EQ(accessor.calls, std::vector<std::string>{"downloadItems f.txt to /tmp/dest"});

    // Once the view has ended the drag nothing is remembered: nothing happens.
    accessor.calls.clear();
    dnd.dragSessionEnded(false, accessor);
    EXPECT_FALSE(dnd.draggingItems());
    EXPECT_TRUE(dnd.dragEnded(fileUrl("/tmp/dest"), tree.list({"f.txt"}), accessor).empty());
    EXPECT_TRUE(accessor.calls.empty());
}

TEST_F(StorageViewDragTest, AnXdsDropActsOnlyOnAFileInAnExistingLocalFolder)
{
    using Answer = DirectSaveMimeData::Answer;
    const auto dest = home.path() / "dest";
    std::filesystem::create_directories(dest);
    std::filesystem::create_directories(trash());
    const std::string address = QUrl::fromLocalFile(QString::fromStdString((dest / "f.txt").string())).toString().toStdString();
    const std::string spaced = "file://" + (dest / "f g.txt").string();
    const struct {
        const char* name;
        std::string address;
        Answer answer;
        std::vector<std::string> calls;
    } cases[] = {
        {"a file in a folder", address, Answer::done, {"downloadItems f.txt,B,g.txt to " + dest.string()}},
        {"the host named", "file://localhost" + (dest / "f.txt").string(), Answer::done,
         {"downloadItems f.txt,B,g.txt to " + dest.string()}},
        {"another host", "file://elsewhere.example" + (dest / "f.txt").string(), Answer::error, {}},
        {"not a file address", "sftp://localhost" + (dest / "f.txt").string(), Answer::error, {}},
        {"the trash of a file manager", "trash:///f.txt", Answer::error, {}},
        {"a folder that is not there", "file://" + (dest / "none" / "f.txt").string(), Answer::error, {}},
        {"a file where the folder should be", "file://" + (dest / "f.txt" / "g").string(), Answer::error, {}},
        {"nothing written", "", Answer::error, {}},
        {"the trash's files folder", "file://" + trash() + "/f.txt", Answer::done, {"confirmRemove f.txt,B,g.txt"}},
        // Only what parses strictly counts.
        {"an encoded space", "file://" + (dest / "f%20g.txt").string(), Answer::done,
         {"downloadItems f.txt,B,g.txt to " + dest.string()}},
        {"an unencoded space", spaced, Answer::error, {}},
        {"a trailing newline", address + "\n", Answer::error, {}},
        {"a trailing NUL", address + std::string(1, '\0'), Answer::error, {}},
        {"a relative path", "dest/f.txt", Answer::error, {}},
    };
    testsupport::writeFile(dest / "f.txt", StorageBytes{1});
    // The drag the view remembers is another one: the save takes the items it is given.
    QMimeData other;
    dnd.writeItems(tree.list({"A"}), other);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        accessor.calls.clear();
        const QUrl parsed = DirectSaveMimeData::parseAddress(QByteArray::fromStdString(c.address));
        EXPECT_EQ(dnd.saveDropped(parsed, tree.list({"f.txt", "B", "g.txt"}), accessor), c.answer);
        EXPECT_EQ(accessor.calls, c.calls);
    }
    EXPECT_EQ(*dnd.draggingItems(), tree.list({"A"}));
    // No items: nothing.
    accessor.calls.clear();
    EXPECT_EQ(dnd.saveDropped(QUrl(QString::fromStdString(address)), {}, accessor), Answer::error);
    EXPECT_TRUE(accessor.calls.empty());
}

TEST_F(StorageViewDragTest, TheEndOfADragsDataEndsOnlyTheNewestDragOfAViewStillThere)
{
    // An older drag's data goes: the newer drag stays remembered, nothing is asked.
    std::unique_ptr<DirectSaveMimeData> older(dnd.makeDragData(tree.list({"f.txt"}), &accessor));
    dnd.dragDropped(true);
    std::unique_ptr<DirectSaveMimeData> newer(dnd.makeDragData(tree.list({"g.txt"}), &accessor));
    older.reset();
    ASSERT_TRUE(dnd.draggingItems());
    EXPECT_TRUE(accessor.calls.empty());
    // The newest one's end: dropped as a move outside, it asks to delete its items.
    dnd.dragDropped(true);
    newer.reset();
    EXPECT_FALSE(dnd.draggingItems());
    EXPECT_EQ(accessor.calls, std::vector<std::string>{"confirmRemove g.txt"});

    // Once the view has gone, or this object, the end asks nothing.
    accessor.calls.clear();
    std::unique_ptr<DirectSaveMimeData> pending(dnd.makeDragData(tree.list({"f.txt"}), &accessor));
    dnd.dragDropped(true);
    dnd.viewWillGo();
    EXPECT_FALSE(dnd.draggingItems());
    pending.reset();
    auto gone = std::make_shared<StorageViewDnD>();
    std::unique_ptr<DirectSaveMimeData> orphan(gone->makeDragData(tree.list({"f.txt"}), &accessor));
    gone->dragDropped(true);
    gone.reset();
    EXPECT_EQ(orphan->data(DirectSaveMimeData::TYPE), QByteArray("E"));
    orphan.reset();
    EXPECT_TRUE(accessor.calls.empty());
}

TEST_F(StorageViewDragTest, TheDragDataAnswersATargetOnceThroughTheViewsAccessor)
{
    // Off X the address cannot be read: "E", asked once however often the target asks.
    std::unique_ptr<DirectSaveMimeData> data(dnd.makeDragData(tree.list({"g.txt", "f.txt"}), &accessor));
    EXPECT_EQ(propertyList(*data, INTERNAL), (QStringList{"/alpha/g.txt", "/alpha/A/f.txt"}));
    EXPECT_TRUE(data->hasFormat(DirectSaveMimeData::TYPE));
    EXPECT_EQ(data->data(DirectSaveMimeData::TYPE), QByteArray("E"));
    EXPECT_EQ(data->data(DirectSaveMimeData::TYPE), QByteArray("E"));
    EXPECT_TRUE(accessor.calls.empty());

    int asked = 0;
    DirectSaveMimeData answering([&](const QUrl& address) {
        ++asked;
        EXPECT_TRUE(address.isEmpty());
        return DirectSaveMimeData::Answer::done;
    });
    answering.setData(DirectSaveMimeData::TYPE, "name");
    EXPECT_EQ(answering.data(DirectSaveMimeData::TYPE), QByteArray("S"));
    EXPECT_EQ(answering.data(DirectSaveMimeData::TYPE), QByteArray("S"));
    EXPECT_EQ(asked, 1);
}

TEST_F(StorageViewDragTest, TheTrashRemovesOnlyAfterTheUsersYes)
{
    QMimeData dragged;
    dnd.writeItems(tree.list({"f.txt", "g.txt"}), dragged);
    for (const std::string& destination : {trash(), trash() + "/", trash() + "/../files"}) {
        SCOPED_TRACE(destination);
        accessor.calls.clear();
        accessor.answers.clear();
        EXPECT_TRUE(dnd.dragEnded(fileUrl(destination), tree.list({"f.txt", "g.txt"}), accessor).empty());
        ASSERT_EQ(accessor.calls, std::vector<std::string>{"confirmRemove f.txt,g.txt"});
        accessor.answers.front()(false);
        EXPECT_EQ(accessor.calls.size(), 1u);
    }
    accessor.calls.clear();
    accessor.answers.clear();
    dnd.dragEnded(fileUrl(trash()), tree.list({"f.txt"}), accessor);
    ASSERT_EQ(accessor.answers.size(), 1u);
    accessor.answers.front()(true);
    EXPECT_EQ(accessor.calls, (std::vector<std::string>{"confirmRemove f.txt,g.txt", "removeItems f.txt,g.txt"}));

    // A drag the drop target ends with the delete operation asks the same; the drag is
    // forgotten at once, the question keeps its items.
    accessor.calls.clear();
    accessor.answers.clear();
    dnd.dragSessionEnded(true, accessor);
    EXPECT_FALSE(dnd.draggingItems());
    ASSERT_EQ(accessor.calls, std::vector<std::string>{"confirmRemove f.txt,g.txt"});
    accessor.answers.front()(true);
    EXPECT_EQ(accessor.calls.back(), "removeItems f.txt,g.txt");
    dnd.dragSessionEnded(true, accessor);
    EXPECT_EQ(accessor.calls.size(), 2u);
}

}  // namespace
