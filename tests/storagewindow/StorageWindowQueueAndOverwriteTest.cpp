/*
 * Drives a storage window with fake views to test its request-queue panel and the overwrite
 * questions that local copies raise. The fixture maps the accounts alpha and beta to memory roots
 * and creates from and to folders under a temporary home. Each test calls open first, which builds
 * the controller and window and waits until the window is active. conflictingCopy writes differing
 * files at both ends, so the copy must ask through the controller's copy delegate, and
 * confirmations reads back the windows the controller keeps for those questions. TearDown closes
 * the window and waits until it is destroyed.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <filesystem>

#include "storage/SingleFileStorageCopyRequest.h"
#include "storagewindow/ConfirmOverwriteWindow.h"
#include "storagewindow/StorageRequestQueueListView.h"
#include "storagewindow/StorageRequestQueueResizeView.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "StorageWindowTestSupport.h"
#include "support/LocalFiles.h"

// The storage window's queue panel and its overwrite questions, through the controller.
namespace {

namespace fs = std::filesystem;
using namespace storagewindowtest;
using testsupport::ManualStorageRequest;
using testsupport::MemoryStorage;
using testsupport::pumpUntil;

// Copies the characters byte for byte, so file contents compare directly with StorageBytes; "new"
// gives three bytes.
StorageBytes bytes(const std::string& text) { return StorageBytes(text.begin(), text.end()); }

// The listed item of a file in a local folder; the chain keeps its parents.
std::shared_ptr<StorageItem> listed(const testsupport::ItemChain& chain, const std::string& name)
{
    // The folder is listed first, because children() is optional; an unlisted folder is read as
    // empty, and a name that is not found gives nullptr.
    testsupport::runRequest(chain.folder()->enumChildrenRequest());
    for (const auto& child : chain.folder()->children().value_or(StorageItem::Children()))
        if (child->name() == name)
            return child;
    return nullptr;
}

class StorageWindowQueueAndOverwriteTest : public FakeViewsTest {
protected:
    void SetUp() override
    {
        FakeViewsTest::SetUp();
        // Each account id gets its own memory root, so opening the other account changes what the
        // window shows.
        app->roots[alpha->id()] = alphaRoot;
        app->roots[beta->id()] = betaRoot;
        fs::create_directories(home.path() / "from");
        fs::create_directories(home.path() / "to");
    }

    void TearDown() override
    {
        // window is a QPointer, so it is already null if the test destroyed the window itself; the
        // wait below then passes at once.
        if (window)
            window->close();
        // Expects the closed window to be deleted, not only hidden, before the base fixture tears
        // down.
        EXPECT_TRUE(pumpUntil([&] { return window.isNull(); }));
        FakeViewsTest::TearDown();
    }

    void open(const std::shared_ptr<Account>& account)
    {
        // The controller comes first because the window is built around it; accessor, delegate and
        // accounts are all set before openAccount runs.
        controller = new StorageWindowViewController();
        window = new StorageWindow(nullptr, controller);
        // A fixed size and position give the window known geometry; the overwrite test compares a
        // confirmation's centre with this window's centre.
        window->resize(800, 600);
        window->move(100, 50);
        window->setAccessor(app);
        window->setDelegate(app);
        window->setAccounts({alpha, beta});
        controller->openAccount(account, std::nullopt, false);
        window->show();
        window->activateWindow();
        // An ASSERT inside a void helper only leaves the helper, so the calling test still runs on
        // after a failed activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // A copy of from/<name> ("new") onto to/<name> ("old"), asking the controller.
    std::shared_ptr<SingleFileStorageCopyRequest> conflictingCopy(const std::string& name)
    {
        testsupport::writeFile(home.path() / "from" / name, bytes("new"));
        testsupport::writeFile(home.path() / "to" / name, bytes("old"));
        // The source comes from listed, so it keeps its parents. Passing
        // controller->copyRequestDelegate() sends the overwrite question to this controller.
        return std::make_shared<SingleFileStorageCopyRequest>(listed(from, name), to.folder(), std::nullopt,
                                                              controller->copyRequestDelegate(), false, false, false);
    }

    std::vector<ConfirmOverwriteWindow*> confirmations() const
    {
        // A snapshot in the controller's order; an answered question no longer appears in it.
        std::vector<ConfirmOverwriteWindow*> windows;
        for (const auto& info : controller->confirmOverwriteWindowInfos())
            windows.push_back(info.window);
        return windows;
    }

    // home is declared before from and to because members are built in declaration order and both
    // chains use home.path().
    testsupport::TempHome home;
    testsupport::ItemChain from{home.path() / "from"};
    testsupport::ItemChain to{home.path() / "to"};
    // storage must come before the two roots that it makes.
    std::shared_ptr<MemoryStorage> storage = MemoryStorage::make();
    std::shared_ptr<StorageItem> alphaRoot = storage->makeRoot("alpha");
    std::shared_ptr<StorageItem> betaRoot = storage->makeRoot("beta");
    std::shared_ptr<Account> alpha = amazonAccount("alpha");
    std::shared_ptr<Account> beta = compatibleAccount("beta");
    std::shared_ptr<RecordingApplication> app = std::make_shared<RecordingApplication>();
    // Both are QPointers, so they become null once Qt deletes the window and controller.
    QPointer<StorageWindow> window;
    QPointer<StorageWindowViewController> controller;
};

TEST_F(StorageWindowQueueAndOverwriteTest, TheQueueListFollowsTheShownAccountsQueueOnly)
{
    open(alpha);
    StorageRequestQueueListView* list = controller->queueListView();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->parentWidget(), controller->queueFrameView);
    const auto alphaQueue = app->storageRequestQueue(alpha);
    const auto betaQueue = app->storageRequestQueue(beta);
    EXPECT_EQ(list->storageRequestQueue(), alphaQueue);
    alphaQueue->add(std::make_shared<ManualStorageRequest>("alpha 1"));
    EXPECT_EQ(list->tableView()->model()->rowCount(), 1);

    // The list's model is reset when its queue changes, so counting resets counts the queue
    // notices that reach the list.
    QSignalSpy resets(list->tableView()->model(), &QAbstractItemModel::modelReset);
    // Opening beta rebinds the same list to beta's queue, which is still empty.
    controller->openAccount(beta, std::nullopt, false);
    EXPECT_EQ(list->storageRequestQueue(), betaQueue);
    EXPECT_EQ(list->tableView()->model()->rowCount(), 0);
    // Drops the resets caused by the account switch, so only later additions are counted.
    resets.clear();
    alphaQueue->add(std::make_shared<ManualStorageRequest>("alpha 2"));
    EXPECT_EQ(resets.count(), 0) << "the old queue no longer reaches the list";
    betaQueue->add(std::make_shared<ManualStorageRequest>("beta 1"));
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(list->tableView()->model()->rowCount(), 1);

    // Closing, as the application does when the window closes.
    controller->close();
    // After close, neither queue reaches the list any more, whichever one it showed last.
    resets.clear();
    betaQueue->add(std::make_shared<ManualStorageRequest>("beta 2"));
    alphaQueue->add(std::make_shared<ManualStorageRequest>("alpha 3"));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(StorageWindowQueueAndOverwriteTest, TheStripResizesTheQueuePanel)
{
    open(alpha);
    auto* strip = controller->queueResizeView;
    // The press starts in the middle of the strip, so the drag begins on it.
    const QPoint middle(strip->width() / 2, strip->height() / 2);
    const int before = controller->queueFrameHeightConstraint->constant();
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseMove(strip, middle - QPoint(0, 50));
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, middle - QPoint(0, 50));
    // Dragging up by 50 raises the constant by 50, with the strip's own height as the floor: a
    // constant of 120 becomes 170, while -40 with a 20-pixel strip would become max(10, 20) = 20.
    EXPECT_EQ(controller->queueFrameHeightConstraint->constant(), std::max(before + 50, strip->height()));
}

TEST_F(StorageWindowQueueAndOverwriteTest, AnOverwriteQuestionIsAnsweredByItsWindow)
{
    using Way = std::function<void(ConfirmOverwriteWindow&)>;
    // Overwrite replaces the file. Ctrl+W closes the question window and counts as a cancel.
    const struct {
        const char* name;
        Way way;
        bool replaced;
    } cases[] = {
        {"Overwrite", [](ConfirmOverwriteWindow& w) { QTest::mouseClick(w.overwriteButton(), Qt::LeftButton); }, true},
        {"Ctrl+W", [](ConfirmOverwriteWindow& w) { QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier); }, false},
    };
    open(alpha);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each case rewrites both files, so the second case again starts from "new" over "old"
        // even though the first one replaced the target.
        const auto request = conflictingCopy("a.txt");
        const auto outcome = testsupport::startRequest(request);
        // The question comes asynchronously after the copy starts, so the test pumps events until
        // exactly one window exists.
        ASSERT_TRUE(pumpUntil([&] { return confirmations().size() == 1; }));
        QPointer<ConfirmOverwriteWindow> confirmation = confirmations().front();
        ASSERT_TRUE(confirmation);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(confirmation));
        EXPECT_TRUE(confirmation->messageLabel()->text().contains("a.txt"));
        // This copy offers no "both" choice, so that button stays hidden.
        EXPECT_FALSE(confirmation->bothButton()->isVisible());
        // The question is not modal, so the storage window stays usable while it is open.
        EXPECT_FALSE(confirmation->isModal());
        // A one-pixel margin allows for integer rounding when the window is centred.
        EXPECT_LE(std::abs(confirmation->frameGeometry().center().x() - window->frameGeometry().center().x()), 1);
        EXPECT_LE(std::abs(confirmation->frameGeometry().center().y() - window->frameGeometry().center().y()), 1);

        // The box is ticked before answering in both cases; the check below shows that its state
        // reaches the copy even when the copy is cancelled.
        QTest::mouseClick(confirmation->doNotConfirmCheckButton(), Qt::LeftButton);
        entry.way(*confirmation);
        ASSERT_TRUE(testsupport::waitForCompletion(request, *outcome));
        EXPECT_TRUE(outcome->keptContract()) << outcome->summary();
        // Either the window was deleted or it was only hidden; both count as answered.
        EXPECT_TRUE(confirmation.isNull() || !confirmation->isVisible());
        EXPECT_TRUE(confirmations().empty());
        EXPECT_TRUE(request->doNotConfirm()) << "the box's state reached the copy";
        if (entry.replaced) {
            EXPECT_FALSE(outcome->error);
            EXPECT_EQ(testsupport::readFile(home.path() / "to" / "a.txt"), bytes("new"));
        } else {
            ASSERT_TRUE(outcome->error);
            EXPECT_TRUE(outcome->error->isCanceled());
            EXPECT_EQ(testsupport::readFile(home.path() / "to" / "a.txt"), bytes("old"));
        }
    }
}

TEST_F(StorageWindowQueueAndOverwriteTest, EachQuestionHasItsWindowAndClosingTheStorageWindowAbortsTheRest)
{
    open(alpha);
    // Two conflicting copies start together, and each must get its own window.
    const auto first = conflictingCopy("a.txt");
    const auto second = conflictingCopy("b.txt");
    const auto firstOutcome = testsupport::startRequest(first);
    const auto secondOutcome = testsupport::startRequest(second);
    ASSERT_TRUE(pumpUntil([&] { return confirmations().size() == 2; }));
    QPointer<ConfirmOverwriteWindow> a = confirmations()[0];
    QPointer<ConfirmOverwriteWindow> b = confirmations()[1];
    ASSERT_TRUE(a && b);
    // The order of confirmations is not relied on; a and b are swapped, if needed, so that a is
    // the question about a.txt.
    if (!a->messageLabel()->text().contains("a.txt"))
        std::swap(a, b);

    QTest::mouseClick(a->overwriteButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitForCompletion(first, *firstOutcome));
    EXPECT_FALSE(firstOutcome->error);
    // Answering a removes only its own entry; the question about b.txt stays open and the second
    // copy is still waiting.
    EXPECT_EQ(confirmations(), std::vector<ConfirmOverwriteWindow*>{b.data()});
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(secondOutcome->completed());

    // Closing the storage window destroys the remaining question and cancels its copy, so b.txt
    // keeps "old" while a.txt was already replaced.
    window->close();
    ASSERT_TRUE(pumpUntil([&] { return window.isNull() && b.isNull(); }));
    ASSERT_TRUE(testsupport::waitForCompletion(second, *secondOutcome));
    ASSERT_TRUE(secondOutcome->error);
    EXPECT_TRUE(secondOutcome->error->isCanceled());
    EXPECT_EQ(testsupport::readFile(home.path() / "to" / "b.txt"), bytes("old"));
    EXPECT_EQ(testsupport::readFile(home.path() / "to" / "a.txt"), bytes("new"));
}

}  // namespace
