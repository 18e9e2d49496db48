#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "IconViewTestSupport.h"
#include "ListViewTestSupport.h"
#include "StorageWindowTestSupport.h"
#include "lib/FileInfo.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/StorageRequest.h"
#include "storagewindow/StorageViewAccessor.h"
#include "storagewindow/StorageViewDelegate.h"
#include "storagewindow/StorageViewFactory.h"
#include "storagewindow/WaitingView.h"
#include "storagewindow/iconview/StorageIconCollectionView.h"
#include "storagewindow/iconview/StorageIconView.h"
#include "storagewindow/iconview/StorageIconViewModel.h"
#include "support/TestSupport.h"

namespace {

using namespace iconviewtest;
using namespace listviewtest;

// A listing the test ends by hand; success fills the folder's children first.
class ManualRequest : public StorageRequest {
public:
    std::string title() const override { return "list"; }
    double progress() const override { return 0.0; }
    void execute(Completion completion) override { m_completion = std::move(completion); }
    void cancel() override { ++cancels; }
    void finish(std::optional<StorageError> error = std::nullopt)
    {
        if (!error && onSuccess)
            onSuccess();
        auto completion = std::move(m_completion);
        if (completion)
            completion(error);
    }
    std::function<void()> onSuccess;
    int cancels = 0;

private:
    Completion m_completion;
};

// A folder whose listings are ManualRequests that fill in `listed`.
class ListedFolder : public TestItem {
public:
    explicit ListedFolder(std::string name) : TestItem(std::move(name), true) {}
    std::shared_ptr<StorageRequest> enumChildrenRequest() override
    {
        auto request = std::make_shared<ManualRequest>();
        request->onSuccess = [this] { m_children = listed; };
        requests.push_back(request);
        return request;
    }
    void clearChildren() override { m_children.reset(); }
    Children listed;
    std::vector<std::shared_ptr<ManualRequest>> requests;
};

// The width of the tile's pill: the columns holding the colour.
int pillWidth(const QImage& image, const QRect& tileRect, QRgb color)
{
    const QRect pill(tileRect.left(), tileRect.top() + Tile::HEIGHT - Tile::NAME_BOTTOM, tileRect.width(), 12);
    int left = INT_MAX, right = INT_MIN;
    for (int y = pill.top(); y <= pill.bottom(); ++y)
        for (int x = pill.left(); x <= pill.right(); ++x)
            if (image.pixel(x, y) == color) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right >= left ? right - left + 1 : 0;
}

int nameHeight()
{
    return std::min(int(std::ceil(QFontMetricsF(DrawContext().attributes().font).height())) + 2, Tile::NAME_HEIGHT);
}

int expectedPillWidth(const std::string& name)
{
    const double width = QFontMetricsF(DrawContext().attributes().font).horizontalAdvance(QString::fromStdString(name));
    return std::min(int(std::ceil(width + 2.0)) + 12, Tile::NAME_WIDTH);
}

TEST_F(IconViewTest, PillsAreAsWideAsTheNameUpToTheTileAndColouredByFocus)
{
    const auto root = std::make_shared<TestItem>("root", true);
    const std::string longName = "Head-of-the-name " + std::string(80, 'x') + " end-of-the-name.txt";
    const auto shortFile = addChild(root, "a.txt", false);
    const auto longFile = addChild(root, longName, false);
    ShownIcons shown(root);
    const QRgb highlight = shown.grid()->palette().color(QPalette::Active, QPalette::Highlight).rgb();

    for (const auto& [item, name] : {std::pair{shortFile, std::string("a.txt")}, std::pair{longFile, longName}}) {
        SCOPED_TRACE(name);
        shown.view->selectItem(item);
        const QImage image = shown.render();
        EXPECT_EQ(pillWidth(image, shown.tileRect(item), highlight), expectedPillWidth(name));
        const QRect pill(shown.tileRect(item).left(), shown.tileRect(item).top() + Tile::HEIGHT - Tile::NAME_BOTTOM,
                         Tile::NAME_WIDTH, nameHeight());
        EXPECT_GT(countPixels(image, pill, isNearWhite), 10) << "white name on the pill";
    }
    EXPECT_EQ(expectedPillWidth(longName), Tile::NAME_WIDTH);
    // The long name keeps its beginning and end.
    const QString painted = textIn(paintedTexts(*shown.grid()->viewport()), shown.tileRect(longFile));
    EXPECT_TRUE(painted.startsWith("Head")) << painted.toStdString();
    EXPECT_TRUE(painted.endsWith(".txt")) << painted.toStdString();
    EXPECT_TRUE(painted.contains(QChar(0x2026))) << painted.toStdString();

    // The focus elsewhere: a grey pill with a dark name.
    auto* elsewhere = new QLineEdit(&shown.window);
    elsewhere->setGeometry(0, 0, 10, 10);
    elsewhere->show();
    elsewhere->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return elsewhere->hasFocus(); }));
    EXPECT_FALSE(shown.view->isFocused());
    const QImage unfocused = shown.render();
    const QRgb grey = Tile::SECONDARY_SELECTED_COLOR.rgb();
    EXPECT_EQ(pillWidth(unfocused, shown.tileRect(longFile), highlight), 0);
    EXPECT_EQ(pillWidth(unfocused, shown.tileRect(longFile), grey), Tile::NAME_WIDTH);
    // Inside the rounded ends.
    const QRect pill(shown.tileRect(longFile).left() + 4,
                     shown.tileRect(longFile).top() + Tile::HEIGHT - Tile::NAME_BOTTOM + 1, Tile::NAME_WIDTH - 8,
                     nameHeight() - 2);
    EXPECT_EQ(dominantColor(unfocused, pill), grey);
    EXPECT_EQ(countPixels(unfocused, pill, isNearWhite), 0);
    EXPECT_GT(countPixels(unfocused, pill, isDark), 10);
    // The square behind the highlighted icon.
    EXPECT_EQ(unfocused.pixel(shown.tileRect(longFile).topLeft() + QPoint(21, 2)), grey);
}

TEST_F(IconViewTest, SecondLineShowsTheSizeOrTheRunningOperationAndAnUploadBar)
{
    const auto root = std::make_shared<TestItem>("root", true);
    const auto folder = addChild(root, "folder", true);
    const auto sizeless = addChild(root, "nosize.txt", false);
    const auto sized = addChild(root, "sized.txt", false);
    sized->m_size = 1500;
    const auto uploading = addChild(root, "up.bin", false);
    uploading->m_state = StorageItemState::uploading;
    uploading->m_progress = 40.0;
    ShownIcons shown(root);
    const auto texts = paintedTexts(*shown.grid()->viewport());
    const int secondTop = Tile::HEIGHT - Tile::NAME_BOTTOM + nameHeight();
    const auto secondLine = [&](const std::shared_ptr<TestItem>& item) {
        const QRect tile = shown.tileRect(item);
        return textIn(texts, QRect(tile.left(), tile.top() + secondTop, tile.width(), Tile::NAME_HEIGHT));
    };
    EXPECT_EQ(secondLine(folder), "");
    EXPECT_EQ(secondLine(sizeless), "");
    EXPECT_EQ(secondLine(sized), QString::fromStdString(FileInfo::sizeText(1500)));
    EXPECT_EQ(secondLine(uploading), QString::fromStdString(StringManager::shared().string(
                                         Language::en, StringID::storageViewUploadingTitle)));

    for (const auto& item : {folder, sizeless, sized})
        EXPECT_EQ(shown.uploadBar(item), nullptr);
    auto* bar = shown.uploadBar(uploading);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(shown.tileRect(uploading).topLeft() + QPoint(35, 57), QSize(40, 4)));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(bar->value(), 40.0);
}

TEST_F(IconViewTest, AClickCountsOnlyOnPaintedPixelsAndADoubleClickOpensOneItem)
{
    const auto root = std::make_shared<TestItem>("root", true);
    const auto file = addChild(root, "a.txt", false);
    const auto folder = addChild(root, "b", true);
    folder->m_children = StorageItem::Children{};
    ShownIcons shown(root);
    const Tile tile = shown.tile(file);
    // An opaque and a transparent pixel of the file's icon box, as the hit test draws it.
    QPoint opaque(-1, -1), transparent(-1, -1);
    const QRect box = Tile::iconBoxRect(QSize(Tile::WIDTH, Tile::HEIGHT));
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            (tile.hitTest({x, y}) ? opaque : transparent) = QPoint(x, y);
    ASSERT_NE(opaque, QPoint(-1, -1));
    ASSERT_NE(transparent, QPoint(-1, -1)) << "the fallback file icon is narrower than its box";
    const QPoint onPill(Tile::NAME_WIDTH / 2, Tile::HEIGHT - Tile::NAME_BOTTOM + 3);
    const QPoint emptyCorner(2, Tile::HEIGHT - 3);

    struct Case {
        const char* name;
        QPoint point;
        bool selects;
    };
    for (const Case& c : {Case{"pill", onPill, true}, Case{"opaque icon pixel", opaque, true},
                          Case{"transparent icon pixel", transparent, false}, Case{"empty tile area", emptyCorner, false}}) {
        SCOPED_TRACE(c.name);
        shown.view->selectItem(folder);
        shown.click(file, c.point);
        using Items = std::vector<std::shared_ptr<StorageItem>>;
        EXPECT_EQ(shown.view->selectedItems(), c.selects ? Items{file} : Items{root});
    }

    QTest::mouseDClick(shown.grid()->viewport(), Qt::LeftButton, {}, shown.tileRect(file).topLeft() + onPill);
    QTest::mouseDClick(shown.grid()->viewport(), Qt::LeftButton, {}, shown.tileRect(folder).topLeft() + onPill);
    EXPECT_EQ(shown.controller.opened, (std::vector<std::shared_ptr<StorageItem>>{file, folder}));
    shown.click(file, onPill, Qt::ControlModifier);
    ASSERT_EQ(shown.view->selectedItems().size(), 2u);
    shown.view->openClickedItem();
    EXPECT_EQ(shown.controller.opened.size(), 2u) << "two selected open nothing";
}

TEST_F(IconViewTest, EachSortOrderPlacesTheTilesAndTheSameOrderDoesNotReload)
{
    const auto root = std::make_shared<TestItem>("root", true);
    const auto b = addChild(root, "b.txt", false);
    const auto upperC = addChild(root, "C.png", false);
    const auto a = addChild(root, "a", true);
    b->m_date = FileInfo::Date(std::chrono::seconds(200));
    upperC->m_date = FileInfo::Date(std::chrono::seconds(100));
    b->m_size = 5;
    upperC->m_size = 1;
    ShownIcons shown(root);

    struct Case {
        StorageViewSortOrder order;
        std::vector<std::string> names;
    };
    for (const Case& c : {
             Case{StorageViewSortOrder::name, {"C.png", "a", "b.txt"}},
             Case{StorageViewSortOrder::date, {"a", "C.png", "b.txt"}},  // no date is 1970
             Case{StorageViewSortOrder::size, {"a", "C.png", "b.txt"}},  // no size is 0
             Case{StorageViewSortOrder::none, {"b.txt", "C.png", "a"}},
         }) {
        shown.view->setSortOrder(c.order);
        EXPECT_EQ(shown.shownNames(), c.names) << int(c.order);
        QSignalSpy resets(shown.view->model(), &QAbstractItemModel::modelAboutToBeReset);
        shown.view->setSortOrder(c.order);
        EXPECT_EQ(resets.count(), 0);
    }
    // A file without an extension has the empty kind, before every other.
    const auto plain = std::make_shared<TestItem>("zz", false);
    root->m_children->push_back(plain);
    shown.view->storageItemDidAddChild(root, plain);
    EXPECT_EQ(shown.shownNames().back(), "zz");
    shown.view->setSortOrder(StorageViewSortOrder::type);
    EXPECT_EQ(shown.shownNames().front(), "zz");
    EXPECT_EQ(shown.shownNames().size(), 4u);
}

// Records which rows each model signal touched.
struct ModelLog {
    explicit ModelLog(QAbstractItemModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this](const QModelIndex&, int first, int last) { events.push_back({"insert", first, last}); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this](const QModelIndex&, int first, int last) { events.push_back({"remove", first, last}); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [this](const QModelIndex& a, const QModelIndex& b) {
            events.push_back({"change", a.row(), b.row()});
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { events.push_back({"reset", 0, 0}); });
    }
    struct Event {
        std::string kind;
        int first;
        int last;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
};

void PrintTo(const ModelLog::Event& e, std::ostream* os) { *os << e.kind << " " << e.first << "-" << e.last; }

TEST_F(IconViewTest, NoticesUnderNameOrderReachOnlyTheRightTile)
{
    const auto root = std::make_shared<TestItem>("root", true);
    for (const char* name : {"e", "b", "d", "a"})
        addChild(root, name, false);
    const auto other = std::make_shared<TestItem>("other", true);
    const auto foreign = addChild(other, "c", false);
    ShownIcons shown(root);
    shown.view->setSortOrder(StorageViewSortOrder::name);
    ModelLog log(*shown.view->model());
    using Event = ModelLog::Event;

    // Add: the tree changes first, then tells.
    const auto c = addChild(root, "c", false);
    shown.view->storageItemDidAddChild(root, c);
    EXPECT_EQ(shown.shownNames(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(shown.tile(c).storageItem(), c);

    // Remove "b" from the middle of the cache, where the sort put it second.
    const auto removed = (*root->m_children)[1];
    root->m_children->erase(root->m_children->begin() + 1);
    shown.view->storageItemDidRemoveChild(root, removed, 1);

    // Replace "d" by a new "d", then a change of "e".
    const auto oldD = (*root->m_children)[1];
    const auto newD = std::make_shared<TestItem>("d", false);
    (*root->m_children)[1] = newD;
    shown.view->storageItemDidReplaceChild(root, oldD, newD);
    shown.view->storageItemDidChange((*root->m_children)[0]);

    // Nothing about another folder reaches the grid.
    shown.view->storageItemDidAddChild(other, foreign);
    shown.view->storageItemDidRemoveChild(other, foreign, 0);
    shown.view->storageItemDidReplaceChild(other, foreign, foreign);
    shown.view->storageItemDidRemoveChildren(other, {foreign});

    EXPECT_EQ(log.events, (std::vector<Event>{{"insert", 2, 2}, {"remove", 1, 1}, {"change", 2, 2}, {"change", 3, 3}}));
    EXPECT_EQ(shown.shownNames(), (std::vector<std::string>{"a", "c", "d", "e"}));
    EXPECT_EQ(shown.tile(newD).storageItem(), newD);
    // Each tile paints its row's name.
    shown.layout();
    const auto texts = paintedTexts(*shown.grid()->viewport());
    for (int row = 0; row < 4; ++row) {
        const auto item = shown.view->model()->itemAt(row);
        EXPECT_EQ(textIn(texts, shown.tileRect(item)), QString::fromStdString(item->displayName()));
    }
}

TEST_F(IconViewTest, APageLandingAllOverTheRowsGoesInRunByRunAndTheWidgetsOverTilesFollowTheirItems)
{
    const auto root = std::make_shared<TestItem>("root", true);
    const auto dated = [&](const std::string& name, int seconds) {
        const auto item = addChild(root, name, false);
        item->m_date = FileInfo::Date(std::chrono::seconds(seconds));
        return item;
    };
    dated("t10", 10);
    const auto t20 = dated("t20", 20);
    const auto t30 = dated("t30", 30);
    dated("t40", 40);
    t30->m_state = StorageItemState::uploading;
    ShownIcons shown(root);
    shown.view->setSortOrder(StorageViewSortOrder::date);
    QPointer<QWidget> spinner = shown.grid()->showFolderProgress(shown.rowOf(t20));
    QPointer<StorageViewCellProgressIndicator> bar = shown.uploadBar(t30);
    ASSERT_TRUE(spinner && bar);
    ModelLog log(*shown.view->model());
    // Every insertion leaves the rows the views see sorted and whole.
    std::vector<std::vector<std::string>> seen;
    QObject::connect(shown.view->model(), &QAbstractItemModel::rowsInserted, shown.view->model(), [&] {
        std::vector<std::string> rows;
        for (int row = 0; row < shown.view->model()->rowCount(); ++row)
            rows.push_back(shown.view->model()->itemAt(row)->displayName());
        seen.push_back(rows);
    });

    // The tree changes first, then tells of the page.
    const std::vector<StorageItemDelegate::Item> page{dated("t50", 50), dated("t16", 16), dated("t05", 5),
                                                      dated("t35", 35), dated("t15", 15)};
    shown.view->storageItemDidAddChildren(root, page);

    using Event = ModelLog::Event;
    EXPECT_EQ(log.events, (std::vector<Event>{{"insert", 0, 0}, {"insert", 2, 3}, {"insert", 6, 6}, {"insert", 8, 8}}));
    using Names = std::vector<std::string>;
    EXPECT_EQ(seen, (std::vector<Names>{{"t05", "t10", "t20", "t30", "t40"},
                                        {"t05", "t10", "t15", "t16", "t20", "t30", "t40"},
                                        {"t05", "t10", "t15", "t16", "t20", "t30", "t35", "t40"},
                                        {"t05", "t10", "t15", "t16", "t20", "t30", "t35", "t40", "t50"}}));
    EXPECT_EQ(shown.shownNames(), seen.back());
    EXPECT_EQ(shown.view->model()->rowOf(page[0].get()), 8);
    // The widgets over tiles moved along with their rows.
    shown.layout();
    EXPECT_EQ(shown.spinner(t20), spinner.data());
    EXPECT_EQ(shown.uploadBar(t30), bar.data());
    EXPECT_EQ(spinner->geometry(), Tile::iconAreaRect(shown.tileRect(t20).size()).translated(shown.tileRect(t20).topLeft()));
    EXPECT_EQ(bar->geometry(), Tile::uploadBarRect(shown.tileRect(t30).size()).translated(shown.tileRect(t30).topLeft()));

    // A new order resets the rows: the spinner stays with its folder, the bar with its item.
    shown.view->setSortOrder(StorageViewSortOrder::size);
    ASSERT_EQ(shown.shownNames().at(1), "t20");
    shown.layout();
    EXPECT_EQ(shown.spinner(t20), spinner.data());
    ASSERT_NE(shown.uploadBar(t30), nullptr);
    EXPECT_EQ(shown.uploadBar(t30)->storageItem(), t30);
    EXPECT_EQ(spinner->geometry(), Tile::iconAreaRect(shown.tileRect(t20).size()).translated(shown.tileRect(t20).topLeft()));
    EXPECT_EQ(shown.uploadBar(t30)->geometry(),
              Tile::uploadBarRect(shown.tileRect(t30).size()).translated(shown.tileRect(t30).topLeft()));
}

TEST_F(IconViewTest, ClearingTheShownFoldersChildrenEmptiesTheGrid)
{
    const auto root = std::make_shared<TestItem>("root", true);
    const auto a = addChild(root, "a", false);
    addChild(root, "b", false);
    ShownIcons shown(root);
    shown.view->selectItem(a);
    const std::vector<StorageItemDelegate::Item> dropped = *root->m_children;
    root->m_children.reset();
    shown.view->storageItemDidRemoveChildren(root, dropped);
    EXPECT_EQ(shown.view->model()->rowCount(), 0);
    EXPECT_EQ(shown.view->selectedItems(), (std::vector<std::shared_ptr<StorageItem>>{root}));
    // A late notice about a dropped child finds no tile.
    shown.view->storageItemDidChange(a);
    shown.view->storageItemDidRemoveChild(root, a, 0);
    shown.view->openClickedItem();
    EXPECT_TRUE(shown.controller.opened.empty());
    shown.render();
}

TEST_F(IconViewTest, AnUncachedFolderIsListedUnderTheWaitingViewAndAFailureShowsAnAlert)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "listed");
        const auto root = std::make_shared<ListedFolder>("root");
        root->listed.push_back(std::make_shared<TestItem>("x.txt", false));
        ShownIcons shown(root);
        ASSERT_EQ(root->requests.size(), 1u);
        EXPECT_NE(shown.grid()->findChild<WaitingView*>(), nullptr);
        EXPECT_EQ(shown.view->model()->rowCount(), 0);
        root->requests[0]->finish(fails ? std::optional(StorageError(StorageError::Code::networkError, "down"))
                                        : std::nullopt);
        EXPECT_EQ(shown.grid()->findChild<WaitingView*>(), nullptr);
        EXPECT_EQ(shown.view->model()->rowCount(), fails ? 0 : 1);
        QMessageBox* alert = storagewindowtest::alertOn(&shown.window);
        EXPECT_EQ(alert != nullptr, fails);
        if (alert)
            alert->reject();
    }
}

TEST_F(IconViewTest, AListingWhosePagesTheGridFollowedEndsWithoutAResetAndKeepsTheSelection)
{
    const auto root = std::make_shared<ListedFolder>("root");
    const auto a = std::make_shared<TestItem>("a.txt", false);
    const auto b = std::make_shared<TestItem>("b.txt", false);
    root->listed = {a, b};
    ShownIcons shown(root);
    ASSERT_EQ(root->requests.size(), 1u);
    // The listing's one page reaches the tree and the grid before the listing ends.
    root->m_children = root->listed;
    shown.view->storageItemDidAddChildren(root, root->listed);
    ASSERT_EQ(shown.shownNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
    shown.view->selectItem(b);
    QSignalSpy resets(shown.view->model(), &QAbstractItemModel::modelAboutToBeReset);

    root->requests[0]->finish();
    EXPECT_EQ(shown.grid()->findChild<WaitingView*>(), nullptr);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(shown.view->selectedItems(), (std::vector<std::shared_ptr<StorageItem>>{b}));

    // A listing of a storage that tells of no page shows its result at the end.
    const auto c = std::make_shared<TestItem>("c.txt", false);
    root->listed.push_back(c);
    shown.view->reload();
    root->requests.back()->finish();
    EXPECT_EQ(shown.shownNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(IconViewTest, OpeningAnUnlistedFolderShowsItsSpinnerAndAReloadCancelsIt)
{
    const auto root = std::make_shared<ListedFolder>("root");
    root->listed.push_back(std::make_shared<TestItem>("x.txt", false));
    const auto folder = std::make_shared<ListedFolder>("sub");
    root->m_children = StorageItem::Children{folder};
    root->listed.push_back(folder);
    ShownIcons shown(root);

    shown.view->openItem(folder);
    ASSERT_EQ(folder->requests.size(), 1u);
    QPointer<QWidget> spinner = shown.spinner(folder);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(spinner->geometry(), QRect(shown.tileRect(folder).topLeft() + QPoint(19, 0), QSize(72, 72)));

    shown.view->reload();
    EXPECT_EQ(folder->requests[0]->cancels, 1);
    folder->requests[0]->finish(StorageError(StorageError::Code::canceled, "canceled"));
    EXPECT_TRUE(spinner.isNull());
    EXPECT_TRUE(shown.controller.opened.empty());
    root->requests.back()->finish();
    EXPECT_EQ(shown.view->model()->rowCount(), 2);
    EXPECT_EQ(shown.spinner(folder), nullptr);

    // Left to finish, the listing opens the folder and takes its spinner away.
    shown.view->openItem(folder);
    spinner = shown.spinner(folder);
    folder->requests.back()->finish();
    EXPECT_TRUE(spinner.isNull());
    EXPECT_EQ(shown.controller.opened, (std::vector<std::shared_ptr<StorageItem>>{folder}));
}

TEST_F(IconViewTest, ALateListingOfADeletedViewTouchesNothing)
{
    const auto root = std::make_shared<ListedFolder>("root");
    auto shown = std::make_unique<ShownIcons>(root);
    QWidget* window = &shown->window;
    (void)window;
    const auto request = root->requests.at(0);
    delete shown->view;
    request->finish(StorageError(StorageError::Code::networkError, "down"));
    EXPECT_EQ(storagewindowtest::alertOn(nullptr), nullptr);
    EXPECT_EQ(request->cancels, 0) << "the view cancels nothing when it goes";
}

TEST_F(IconViewTest, TheUploadBarFollowsTheItemAtItsPosition)
{
    const auto root = std::make_shared<TestItem>("root", true);
    const auto first = addChild(root, "up.bin", false);
    first->m_state = StorageItemState::uploading;
    first->m_progress = 10.0;
    ShownIcons shown(root);
    const int row = shown.rowOf(first);
    ASSERT_NE(shown.uploadBar(first), nullptr);

    const auto second = std::make_shared<TestItem>("up.bin", false);
    second->m_state = StorageItemState::uploading;
    second->m_progress = 70.0;
    (*root->m_children)[0] = second;
    shown.view->storageItemDidReplaceChild(root, first, second);
    ASSERT_EQ(shown.rowOf(second), row);
    ASSERT_NE(shown.uploadBar(second), nullptr);
    EXPECT_EQ(shown.uploadBar(second)->storageItem(), second);
    second->m_progress = 80.0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.uploadBar(second)->value() == 80.0; }));

    const auto done = std::make_shared<TestItem>("up.bin", false);
    done->m_size = 3;
    (*root->m_children)[0] = done;
    QPointer<StorageViewCellProgressIndicator> bar = shown.uploadBar(second);
    shown.view->storageItemDidReplaceChild(root, second, done);
    EXPECT_TRUE(bar.isNull());
}

}  // namespace

namespace {

TEST_F(IconViewTest, OnADarkPaletteUnselectedNamesAreLight)
{
    const auto root = std::make_shared<TestItem>("root", true);
    const auto file = addChild(root, "a-name.txt", false);
    ShownIcons shown(root);
    QPalette dark = shown.grid()->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(240, 240, 240));
    shown.grid()->setPalette(dark);
    const QRect tile = shown.tileRect(file);
    const QRect name(tile.left(), tile.top() + Tile::HEIGHT - Tile::NAME_BOTTOM, Tile::NAME_WIDTH, nameHeight());
    const TextPixels pixels = textPixels(shown.render(), name);
    EXPECT_GT(pixels.lighter, 10);
    EXPECT_EQ(pixels.darker, 0);
}

}  // namespace
