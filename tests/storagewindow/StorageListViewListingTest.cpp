// The list view lists folders from the storage when it needs their children: the shown
// folder under a waiting view, a subfolder with a spinner in its row; a big folder's
// pages reach the list and icon views as they come. Against the test S3 server, whose
// stall rules hold a listing open; opening and closing over a MemoryStorage.
#include <QAbstractItemModelTester>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "platform/Dispatch.h"
#include "s3storage/AmazonS3StorageRootItem.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/StorageViewDelegate.h"
#include "storagewindow/StorageViewAccessor.h"
#include "storagewindow/StorageViewFactory.h"
#include "storagewindow/WaitingView.h"
#include "storagewindow/iconview/StorageIconView.h"
#include "storagewindow/iconview/StorageIconViewModel.h"
#include "storagewindow/listview/StorageListModel.h"
#include "storagewindow/listview/StorageListOutlineView.h"
#include "storagewindow/listview/StorageListView.h"
#include "support/S3TestServer.h"
#include "tests/storagewindow/StorageWindowTestSupport.h"

namespace {

using storagewindowtest::alertOn;
using storagewindowtest::child;
using storagewindowtest::gone;
using testsupport::MemoryStorage;
using testsupport::pumpUntil;
using testsupport::S3Fault;
using testsupport::S3TestServer;
using Items = StorageListView::Items;

// The controller's side of a view: what it opened and how many errors it was told.
class Controller final : public StorageViewDelegate, public StorageViewAccessor {
public:
    void openItem(StorageView*, const std::shared_ptr<StorageItem>& item) override { opened.push_back(item->name()); }
    void showError(const StorageError&, std::function<void()>) override { ++errors; }
    void downloadItems(const Items&, const std::string&) override {}
    void copyLocalFiles(const std::vector<std::string>&, const std::shared_ptr<StorageItem>&) override {}
    void copyOrMoveItems(const std::vector<std::string>&, const std::shared_ptr<StorageItem>&, bool) override {}
    void confirmRemove(const Items&, std::function<void(bool)>) override {}
    void removeItems(const Items&) override {}
    void openParentFolder() override {}
    QMenu* contextMenu(StorageView*) override { return nullptr; }

    std::vector<std::string> opened;
    int errors = 0;
};

// A list view in its own active window, its model under a tester.
struct ShownListView {
    ShownListView()
    {
        window.resize(800, 400);
        view = new StorageListView(&window, &controller, &controller);
        view->setGeometry(0, 0, 800, 400);
        tester = std::make_unique<QAbstractItemModelTester>(view->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        window.show();
        window.activateWindow();
        view->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    StorageListModel& model() const { return *view->model(); }
    StorageListOutlineView& outline() const { return *view->outlineView(); }
    QModelIndex indexOf(const std::shared_ptr<StorageItem>& item) const { return model().indexOf(item); }

    std::vector<std::string> rows(const QModelIndex& parent = {}) const
    {
        std::vector<std::string> names;
        for (int row = 0; row < model().rowCount(parent); ++row)
            names.push_back(storageItemAt(model().index(row, 0, parent))->displayName());
        return names;
    }
    int waitingViews() const { return int(outline().findChildren<WaitingView*>().size()); }

    // Where the row's disclosure indicator sits, in viewport coordinates.
    QRect indicatorRect(const QModelIndex& index) const
    {
        const QRect cell = outline().visualRect(index);
        return QRect(cell.left() - outline().indentation(), cell.top(), outline().indentation(), cell.height());
    }
    void clickIndicator(const QModelIndex& index)
    {
        QTest::mouseClick(outline().viewport(), Qt::LeftButton, {}, indicatorRect(index).center());
    }
    void doubleClickRow(const QModelIndex& index)
    {
        const QPoint at = outline().visualRect(index).center();
        QTest::mouseClick(outline().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(outline().viewport(), Qt::LeftButton, {}, at);
    }

    // Pixels of the indicator's square that stand out from the row's background, near
    // its centre (an indicator) and on a ring around it (only the spinner's spokes).
    struct Ink {
        int centre = 0;
        int ring = 0;
    };
    Ink indicatorInk(const QModelIndex& index) const
    {
        const QImage image = outline().viewport()->grab().toImage();
        const QRect area = indicatorRect(index);
        const double side = std::min(area.width(), area.height());
        const QPointF centre = QRectF(area).center();
        const int background = qGray(image.pixel(area.left() + 1, area.top() + 1));
        Ink ink;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (std::abs(qGray(image.pixel(x, y)) - background) < 50)
                    continue;
                const double distance = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                if (distance < side * 0.2)
                    ++ink.centre;
                else if (distance > side * 0.32 && distance < side * 0.48)
                    ++ink.ring;
            }
        }
        return ink;
    }
    bool showsSpinner(const QModelIndex& index) const { return indicatorInk(index).ring > 8; }

    Controller controller;
    QWidget window;
    StorageListView* view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// A compatible-service root on the server, its buckets listed.
std::shared_ptr<AmazonS3StorageRootItem> serverRoot(const S3TestServer& server)
{
    auto root = std::make_shared<AmazonS3StorageRootItem>(
        "R", true, StorageCapability(), S3TestServer::accessKeyId(), S3TestServer::secretAccessKey(),
        "http://localhost:" + std::to_string(server.port()), S3::SignVersion::v4);
    std::optional<std::optional<StorageError>> answer;
    root->requestBucketList([&answer](std::optional<StorageError> error) { answer = std::move(error); });
    EXPECT_TRUE(pumpUntil([&] { return answer.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(answer.value_or(std::nullopt), std::nullopt);
    return root;
}

class StorageListViewListingTest : public testsupport::S3ServerTest {
protected:
    void SetUp() override
    {
        S3ServerTest::SetUp();
        // Sizes chosen so that the size order differs from the key order.
        ASSERT_TRUE(server().putObjects(bucket, {{"B.txt", "bb"}, {"a.txt", "aaa"}, {"b.txt", "b"}, {"s1/y", "yy"},
                                                 {"s1/x", "xxx"}, {"s2/z", "z"}, {"empty/", ""}}));
        root = serverRoot(server());
        bucketItem = child(root, bucket);
        ASSERT_TRUE(bucketItem);
        shown.view->setSortOrder(StorageViewSortOrder::size);
    }

    // The bucket's listings that match the query (a folder's "prefix=s1"), held or failed.
    void stallListing(const std::string& query) { ASSERT_NE(server().addFault(listingFault(query, S3Fault::Action::stall)), 0); }
    void failListing(const std::string& query)
    {
        S3Fault fault = listingFault(query, S3Fault::Action::error);
        fault.status = 500;
        ASSERT_NE(server().addFault(fault), 0);
    }
    S3Fault listingFault(const std::string& query, S3Fault::Action action) const
    {
        S3Fault fault;
        fault.method = "GET";
        fault.pathPattern = "^/" + bucket + "/?$";
        fault.queryPattern = query;
        fault.action = action;
        return fault;
    }
    // Waits until a held listing has been carried out and its answer is held (the
    // status is recorded just before the hold).
    bool listingHeld(const std::string& query)
    {
        return pumpUntil([&] {
            for (const auto& record : server().requestLog())
                if (record.method == "GET" && record.query.find(query) != std::string::npos && record.fault != 0 && record.status != 0)
                    return true;
            return false;
        });
    }
    void showListedBucket()
    {
        ASSERT_TRUE(child(root, bucket) == bucketItem);
        ASSERT_TRUE(testsupport::runRequest(bucketItem->enumChildrenRequest()).completed());
        shown.view->setRootItem(bucketItem);
        ASSERT_EQ(shown.rows(), (std::vector<std::string>{"empty", "s1", "s2", "b.txt", "B.txt", "a.txt"}));
    }
    std::shared_ptr<StorageItem> row(const std::string& name) const
    {
        for (const auto& item : bucketItem->children().value_or(StorageItem::Children()))
            if (item->displayName() == name)
                return item;
        return nullptr;
    }

    ShownListView shown;
    std::shared_ptr<AmazonS3StorageRootItem> root;
    std::shared_ptr<StorageItem> bucketItem;
};

TEST_F(StorageListViewListingTest, AShownFolderNeverListedComesUnderAWaitingViewThenSorted)
{
    stallListing("");
    shown.view->setRootItem(bucketItem);
    ASSERT_TRUE(listingHeld(""));
    EXPECT_EQ(shown.model().rowCount(), 0);
    ASSERT_EQ(shown.waitingViews(), 1);
    EXPECT_EQ(shown.outline().findChild<WaitingView*>()->geometry(), shown.outline().contentsRect());

    ASSERT_TRUE(server().releaseStalls());
    ASSERT_TRUE(pumpUntil([&] { return shown.waitingViews() == 0; }));
    // Folders have no size: they come first.
    EXPECT_EQ(shown.rows(), (std::vector<std::string>{"empty", "s1", "s2", "b.txt", "B.txt", "a.txt"}));
    EXPECT_EQ(shown.controller.errors, 0);
}

TEST_F(StorageListViewListingTest, AListingReplacedByAnotherFoldersStillRemovesItsWaitingView)
{
    const std::string otherBucket = S3TestServer::uniqueBucketName();
    ASSERT_TRUE(server().createBucket(otherBucket));
    ASSERT_TRUE(server().putObject(otherBucket, "o.txt", "o"));
    const auto otherRoot = serverRoot(server());
    const auto first = child(otherRoot, bucket);
    const auto second = child(otherRoot, otherBucket);
    ASSERT_TRUE(first && second);

    stallListing("");
    shown.view->setRootItem(first);
    ASSERT_TRUE(listingHeld(""));
    ASSERT_EQ(shown.waitingViews(), 1);
    // The other bucket's listing cancels the held one, which reports nothing.
    shown.view->setRootItem(second);
    ASSERT_TRUE(pumpUntil([&] { return shown.waitingViews() == 0; }));
    EXPECT_EQ(shown.rows(), std::vector<std::string>{"o.txt"});
    EXPECT_EQ(shown.controller.errors, 0);
    EXPECT_FALSE(first->children());
}

TEST_F(StorageListViewListingTest, ExpandingAnUnlistedFolderSpinsInItsRowThenOpensSorted)
{
    showListedBucket();
    const QModelIndex s1 = shown.indexOf(row("s1"));
    EXPECT_FALSE(shown.showsSpinner(s1));
    stallListing("prefix=s1");
    shown.clickIndicator(s1);
    EXPECT_FALSE(shown.outline().isExpanded(s1));
    ASSERT_TRUE(listingHeld("prefix=s1"));
    EXPECT_TRUE(shown.outline().isSpinning(row("s1").get()));
    EXPECT_TRUE(shown.showsSpinner(s1));
    EXPECT_FALSE(shown.outline().isExpanded(s1));

    ASSERT_TRUE(server().releaseStalls());
    ASSERT_TRUE(pumpUntil([&] { return shown.outline().isExpanded(shown.indexOf(row("s1"))); }));
    EXPECT_EQ(shown.rows(shown.indexOf(row("s1"))), (std::vector<std::string>{"y", "x"}));
    EXPECT_FALSE(shown.showsSpinner(shown.indexOf(row("s1"))));
    EXPECT_TRUE(shown.view->temporaryExpandableItems().empty());
    EXPECT_EQ(shown.controller.errors, 0);
}

TEST_F(StorageListViewListingTest, AFailedExpansionStaysClosedWithOneError)
{
    showListedBucket();
    failListing("prefix=s1");
    shown.clickIndicator(shown.indexOf(row("s1")));
    ASSERT_TRUE(pumpUntil([&] { return shown.controller.errors > 0; }));
    // The spinner's end comes with the same completion.
    EXPECT_FALSE(shown.outline().isSpinning(row("s1").get()));
    EXPECT_EQ(shown.controller.errors, 1);
    EXPECT_FALSE(shown.outline().isExpanded(shown.indexOf(row("s1"))));
    EXPECT_FALSE(row("s1")->children());
    // Still not listed, so it still offers to open.
    EXPECT_TRUE(shown.model().hasChildren(shown.indexOf(row("s1"))));
}

TEST_F(StorageListViewListingTest, ASecondExpansionCancelsTheFirstQuietly)
{
    showListedBucket();
    stallListing("prefix=s1");
    shown.clickIndicator(shown.indexOf(row("s1")));
    ASSERT_TRUE(listingHeld("prefix=s1"));
    shown.clickIndicator(shown.indexOf(row("s2")));
    ASSERT_TRUE(pumpUntil([&] { return shown.outline().isExpanded(shown.indexOf(row("s2"))); }));
    ASSERT_TRUE(pumpUntil([&] { return !shown.outline().isSpinning(row("s1").get()); }));
    EXPECT_FALSE(shown.showsSpinner(shown.indexOf(row("s1"))));
    EXPECT_FALSE(shown.outline().isExpanded(shown.indexOf(row("s1"))));
    EXPECT_EQ(shown.rows(shown.indexOf(row("s2"))), std::vector<std::string>{"z"});
    EXPECT_EQ(shown.controller.errors, 0);
}

TEST_F(StorageListViewListingTest, AnEmptyFolderLosesItsIndicatorOnceListed)
{
    showListedBucket();
    const QModelIndex empty = shown.indexOf(row("empty"));
    ASSERT_TRUE(shown.model().hasChildren(empty));
    EXPECT_GT(shown.indicatorInk(empty).centre, 0);
    shown.clickIndicator(empty);
    ASSERT_TRUE(pumpUntil([&] { return row("empty")->children().has_value() && !shown.outline().isSpinning(row("empty").get()); }));
    EXPECT_FALSE(shown.model().hasChildren(empty));
    const auto ink = shown.indicatorInk(empty);
    EXPECT_EQ(ink.centre + ink.ring, 0);
    EXPECT_EQ(shown.controller.errors, 0);
}

TEST_F(StorageListViewListingTest, BucketsNeverOfferToOpenAndADoubleClickListsThenOpens)
{
    shown.view->setRootItem(root);
    ASSERT_TRUE(shown.model().rowCount() > 0);
    for (int row = 0; row < shown.model().rowCount(); ++row) {
        const QModelIndex index = shown.model().index(row, 0);
        EXPECT_FALSE(shown.model().hasChildren(index)) << row;
        const auto ink = shown.indicatorInk(index);
        EXPECT_EQ(ink.centre + ink.ring, 0) << row;
    }
    stallListing("");
    const QModelIndex index = shown.indexOf(bucketItem);
    shown.doubleClickRow(index);
    ASSERT_TRUE(listingHeld(""));
    EXPECT_TRUE(shown.showsSpinner(index));
    EXPECT_TRUE(shown.controller.opened.empty());
    ASSERT_TRUE(server().releaseStalls());
    ASSERT_TRUE(pumpUntil([&] { return !shown.controller.opened.empty(); }));
    EXPECT_EQ(shown.controller.opened, std::vector<std::string>{bucket});
    EXPECT_FALSE(shown.showsSpinner(shown.indexOf(bucketItem)));
    // Listed, it still does not open in place.
    EXPECT_FALSE(shown.model().hasChildren(shown.indexOf(bucketItem)));
    EXPECT_EQ(shown.model().rowCount(shown.indexOf(bucketItem)), 0);
}

TEST_F(StorageListViewListingTest, ASecondReloadOfTheSameFolderDoesNotCancelTheSharedListing)
{
    showListedBucket();
    stallListing("");
    shown.view->reload();
    ASSERT_TRUE(listingHeld(""));
    shown.view->reload();
    ASSERT_TRUE(server().releaseStalls());
    ASSERT_TRUE(pumpUntil([&] { return shown.waitingViews() == 0; }));
    EXPECT_EQ(shown.model().rowCount(), 6);
    EXPECT_FALSE(alertOn(&shown.window));
    EXPECT_EQ(shown.controller.errors, 0);
}

// The real controller, counting the errors its views report.
class CountingController final : public StorageWindowViewController {
public:
    void showError(const StorageError& error, std::function<void()> completion) override
    {
        ++errors;
        StorageWindowViewController::showError(error, std::move(completion));
    }
    int errors = 0;
};

// A storage window as the application makes it, showing an account in the list view.
struct ShownWindow {
    explicit ShownWindow(const std::shared_ptr<StorageItem>& root)
    {
        controller = new CountingController();
        window = storagewindowtest::makeAccountWindow(controller, app, account, root);
        EXPECT_TRUE(storagewindowtest::showActive(window));
    }
    ~ShownWindow()
    {
        if (window)
            window->close();
        EXPECT_TRUE(gone(window));
    }
    StorageListView* view() const { return dynamic_cast<StorageListView*>(controller->shownView()); }

    std::shared_ptr<storagewindowtest::RecordingApplication> app =
        std::make_shared<storagewindowtest::RecordingApplication>();
    std::shared_ptr<Account> account = storagewindowtest::compatibleAccount("c");
    QPointer<StorageWindow> window;
    QPointer<CountingController> controller;
};

TEST_F(StorageListViewListingTest, CtrlRListsAgainWithEveryFolderClosedAndShowsItsOwnFailure)
{
    ShownWindow shownWindow(root);
    ASSERT_TRUE(shownWindow.view());
    shownWindow.controller->openFolder(bucketItem);
    StorageListView& view = *shownWindow.view();
    ASSERT_TRUE(pumpUntil([&] { return view.model()->rowCount() == 6; }));
    const auto expanded = [&] {
        int count = 0;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            count += view.outlineView()->isExpanded(view.model()->index(row, 0)) ? 1 : 0;
        return count;
    };
    const auto s1 = [&] { return view.model()->indexOf(row("s1")); };
    view.outlineView()->expand(s1());
    ASSERT_TRUE(pumpUntil([&] { return view.outlineView()->isExpanded(s1()); }));

    stallListing("");
    view.outlineView()->setFocus();
    QTest::keyClick(view.outlineView(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(view.model()->rowCount(), 0);
    ASSERT_TRUE(listingHeld(""));
    ASSERT_EQ(view.outlineView()->findChildren<WaitingView*>().size(), 1);
    ASSERT_TRUE(server().releaseStalls());
    ASSERT_TRUE(pumpUntil([&] { return view.model()->rowCount() == 6; }));
    EXPECT_TRUE(view.outlineView()->findChildren<WaitingView*>().empty());
    EXPECT_EQ(expanded(), 0);

    failListing("");
    QTest::keyClick(view.outlineView(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([&] { return alertOn(shownWindow.window) != nullptr; }));
    EXPECT_TRUE(view.outlineView()->findChildren<WaitingView*>().empty());
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(shownWindow.controller->errors, 0);
    alertOn(shownWindow.window)->reject();
}

// Opening rows of a MemoryStorage folder: one file, one folder not listed yet.
// One view of either kind in its own window, its model under a tester.
struct ShownView {
    ShownView(StorageViewType type, StorageViewSortOrder order, bool ascending) : type(type)
    {
        window.resize(600, 400);
        view = StorageViewFactory::make(type, &window, &controller, &controller);
        view->setGeometry(0, 0, 600, 400);
        tester = std::make_unique<QAbstractItemModelTester>(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        view->setSortOrder(order);
        if (auto* list = dynamic_cast<StorageListView*>(view))
            list->model()->setSortOrder(order, ascending);
        window.show();
    }

    QAbstractItemModel* model() const
    {
        if (auto* list = dynamic_cast<StorageListView*>(view))
            return list->model();
        return static_cast<StorageIconView*>(view)->model();
    }
    Items rowItems() const
    {
        Items items;
        for (int row = 0; row < model()->rowCount(); ++row)
            items.push_back(storageItemAt(model()->index(row, 0)));
        return items;
    }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        for (const auto& item : rowItems())
            names.push_back(item->displayName());
        return names;
    }
    bool waits() const { return !view->findChildren<WaitingView*>().empty(); }

    const StorageViewType type;
    Controller controller;
    QWidget window;
    StorageView* view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Big folders reach the views page by page: with two entries a page and the second
// page held, the first page's rows are shown in the view's order while the listing
// runs, every insertion keeps the rows sorted, and the end shows what a view made on
// the listed folder shows. A listing that breaks off midway takes its rows away again.
class StorageViewPagedListingTest : public testsupport::S3ServerTest {
protected:
    void SetUp() override
    {
        S3ServerTest::SetUp();
        // Key order B.txt, a.txt | b.txt, empty/ | s1/, s2/: pages of two in an order the
        // views do not show. Sizes and the case of names differ, folders have no size.
        ASSERT_TRUE(server().putObjects(bucket, {{"B.txt", "bb"}, {"a.txt", "aaa"}, {"b.txt", "b"}, {"s1/y", "yy"},
                                                 {"s2/z", "z"}, {"empty/", ""}}));
    }

    // A bucket item never listed, on a root of its own.
    std::shared_ptr<StorageItem> freshBucket()
    {
        m_roots.push_back(serverRoot(server()));
        return child(m_roots.back(), bucket);
    }
    // Two entries a page; the bucket's second listing page is held.
    void holdSecondPage()
    {
        ASSERT_TRUE(server().reset());
        ASSERT_TRUE(server().setPageSize(2));
        S3Fault fault;
        fault.method = "GET";
        fault.pathPattern = "^/" + bucket + "/?$";
        fault.nth = 2;
        fault.action = S3Fault::Action::stall;
        ASSERT_NE(server().addFault(fault), 0);
    }
    // The held page's answer is held (its status is logged just before the hold).
    bool pageHeld()
    {
        return pumpUntil([&] {
            for (const auto& record : server().requestLog())
                if (record.method == "GET" && record.fault != 0 && record.status != 0)
                    return true;
            return false;
        });
    }
    // The view hears of the tree as the window's controller would have it.
    void observe(const ShownView& shown) { m_roots.back()->addDelegate(shown.view->itemDelegate()); }

private:
    std::vector<std::shared_ptr<AmazonS3StorageRootItem>> m_roots;
};

TEST_F(StorageViewPagedListingTest, RowsComeSortedPageByPageAndEndAsAOneShotListingShowsThem)
{
    struct Case {
        StorageViewType type;
        StorageViewSortOrder order;
        bool ascending;
    };
    const Case cases[] = {
        {StorageViewType::list, StorageViewSortOrder::none, true},
        {StorageViewType::list, StorageViewSortOrder::size, true},
        {StorageViewType::list, StorageViewSortOrder::name, false},
        {StorageViewType::icon, StorageViewSortOrder::none, true},
        {StorageViewType::icon, StorageViewSortOrder::size, true},
        {StorageViewType::icon, StorageViewSortOrder::name, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type == StorageViewType::list ? "list" : "icon") + " by " +
                     std::to_string(int(c.order)) + (c.ascending ? " ascending" : " descending"));
        const auto bucketItem = freshBucket();
        ASSERT_TRUE(bucketItem);
        holdSecondPage();
        ShownView shown(c.type, c.order, c.ascending);
        observe(shown);
        // After every insertion the rows are in the order a view made on the folder's
        // cache at that moment shows them.
        int insertions = 0;
        int unsorted = 0;
        QObject::connect(shown.model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent) {
            if (parent.isValid())
                return;
            ++insertions;
            ShownView fresh(c.type, c.order, c.ascending);
            fresh.view->setRootItem(bucketItem);
            unsorted += fresh.rows() != shown.rows();
        });
        shown.view->setRootItem(bucketItem);
        ASSERT_TRUE(pageHeld());
        ASSERT_TRUE(pumpUntil([&] { return shown.model()->rowCount() == 2; }));
        EXPECT_TRUE(shown.waits()) << "the listing still runs";
        EXPECT_EQ(insertions, 1) << "one page, one run of rows";

        ASSERT_TRUE(server().releaseStalls());
        ASSERT_TRUE(pumpUntil([&] { return !shown.waits(); }));
        EXPECT_EQ(shown.rows().size(), 6u);
        ShownView oneShot(c.type, c.order, c.ascending);
        oneShot.view->setRootItem(bucketItem);
        EXPECT_EQ(shown.rows(), oneShot.rows());
        EXPECT_EQ(unsorted, 0);
        EXPECT_EQ(shown.controller.errors, 0);
    }
}

TEST_F(StorageViewPagedListingTest, AListingBrokenOffMidwayTakesItsRowsAwayWithOneError)
{
    const auto bucketItem = freshBucket();
    ASSERT_TRUE(bucketItem);
    holdSecondPage();
    ShownView shown(StorageViewType::list, StorageViewSortOrder::name, true);
    observe(shown);
    shown.view->setRootItem(bucketItem);
    ASSERT_TRUE(pageHeld());
    ASSERT_TRUE(pumpUntil([&] { return shown.model()->rowCount() == 2; }));
    EXPECT_EQ(shown.rows(), (std::vector<std::string>{"B.txt", "a.txt"}));

    // Dropping the held connection fails the listing.
    ASSERT_TRUE(server().clearFaults());
    ASSERT_TRUE(pumpUntil([&] { return !shown.waits(); }));
    EXPECT_EQ(shown.model()->rowCount(), 0);
    EXPECT_FALSE(bucketItem->children().has_value());
    EXPECT_EQ(shown.controller.errors, 1);
}


TEST(StorageListViewOpeningTest, OnlyAFolderOpensByCtrlDownAndADoubleClickOpensTheLastSelectedRow)
{
    const auto storage = MemoryStorage::make();
    storage->putFile("/f.txt", StorageBytes{'x'});
    storage->putFolder("/d/e");
    const auto root = storage->makeRoot("top");
    ShownListView shown;
    shown.view->setRootItem(root);
    ASSERT_TRUE(pumpUntil([&] { return shown.model().rowCount() == 2; }));
    const auto index = [&](int row) { return shown.model().index(row, 0); };
    const int file = storageItemAt(index(0))->isFolder() ? 1 : 0;
    const int folder = 1 - file;
    const auto ctrlDown = [&] { QTest::keyClick(&shown.outline(), Qt::Key_Down, Qt::ControlModifier); };

    shown.doubleClickRow(index(file));
    EXPECT_EQ(shown.controller.opened, std::vector<std::string>{"f.txt"});
    // A file is not opened by Ctrl+Down; with no row selected the shown folder opens again.
    ctrlDown();
    shown.outline().clearSelection();
    ctrlDown();
    EXPECT_EQ(shown.controller.opened, (std::vector<std::string>{"f.txt", "top"}));
    // A double click below the rows clears the selection and opens nothing.
    const QPoint below(10, shown.outline().visualRect(index(1)).bottom() + 40);
    QTest::mouseClick(shown.outline().viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(shown.outline().viewport(), Qt::LeftButton, {}, below);
    EXPECT_TRUE(shown.outline().selectionModel()->selectedRows().isEmpty());
    // The one selected folder, not listed yet, is listed first, then opened.
    shown.outline().selectionModel()->select(index(folder), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ctrlDown();
    EXPECT_TRUE(shown.outline().isSpinning(storageItemAt(index(folder)).get()));
    ASSERT_TRUE(pumpUntil([&] { return shown.controller.opened.size() == 3; }));
    EXPECT_EQ(shown.controller.opened, (std::vector<std::string>{"f.txt", "top", "d"}));
    EXPECT_FALSE(shown.outline().isSpinning(storageItemAt(index(folder)).get()));
}

TEST(StorageListViewClosingTest, AListingHeldWhileTheWindowClosesEndsWithoutATrace)
{
    const auto storage = MemoryStorage::make();
    storage->putFolder("/d");
    storage->hold();
    const auto has = [&](const std::string& call) {
        const auto calls = storage->calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    {
        ShownWindow shownWindow(storage->makeRoot("top"));
        ASSERT_TRUE(shownWindow.view());
        ASSERT_TRUE(pumpUntil([&] { return has("list /"); }));
        ASSERT_EQ(shownWindow.view()->outlineView()->findChildren<WaitingView*>().size(), 1);
    }
    storage->release();
    // Not cancelled by the view's end: it completes as it would have.
    ASSERT_TRUE(pumpUntil([&] { return has("complete list /"); }));
    EXPECT_FALSE(has("cancel list /"));
    // The completion was queued before this mark.
    bool marked = false;
    platform::DispatchQueue::main()->async([&] { marked = true; });
    ASSERT_TRUE(pumpUntil([&] { return marked; }));
    EXPECT_FALSE(alertOn(nullptr));
}

}  // namespace
