// Scale benchmark of what a user feels with a big folder: a storage window opened on a
// bucket of many objects (the list view, then the icon view), its scrolling and sorting,
// and the account window's history with many entries. Offscreen Qt platform; the S3 side
// is the test S3 server (node tests/peers/s3server.js on 127.0.0.1), filled once through
// its bulk control call and used for every figure. Prints one line per figure with its
// target and "ok" or "over". Run it by hand; the tests never do:
//
//     build/bin/quillmere_scale_bench [--objects 100000] [--histories 10000] [--starts 5] [--startup-only]
//
// --startup-only gives the start-up figure alone (no S3 server, no bucket, no history).
//
// The figures:
// - first rows: from the window's first listing page reaching the tree (its first add
//   notice) until a paint of the list shows rows; the bare first page is printed beside;
// - whole listing: until a paint shows every row with the listing done (its waiting
//   view gone); its floor is the same bucket listed through Bucketry alone, in this
//   process, after the window's listing;
// - resident growth: VmRSS after the whole listing minus before openAccount, per row;
// - page paints: the view scrolled a page at a time from the top, each page painted by
//   grab(), the scroll and the paint timed together: the median and the slowest;
// - sorts: each order set through the controller plus the paint of the rows shown;
// - pages arriving sorted by date, for each view: the bucket opened again over a new
//   connection in a window showing that view sorted by date, so that every page's rows
//   land all over the rows already shown; the longest GUI block while the pages arrive
//   (the longest gap between the ticks of a 1 ms timer) and the whole listing, timed as
//   above, against the same floor;
// - history: the account window made over a filled history store, switched to the
//   history and its first page painted;
// - start-up (first, on a quiet process): the built program under Xvfb with trayer and a
//   saved state of 20 accounts, from its exec until its tray icon is docked, watched from
//   outside; one start to warm the caches, then the median and the slowest of --starts.
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Bucketry/S3Info.h"
#include "Bucketry/S3ListBucketRequest.h"
#include "Bucketry/S3RawListBucketRequest.h"
#include "account/AmazonS3CompatibleAccount.h"
#include "lib/UT.h"
#include "accountwindow/AccountListViewController.h"
#include "accountwindow/AccountListViewControllerAccessor.h"
#include "accountwindow/AccountWindowApplication.h"
#include "accountwindow/HistoryListView.h"
#include "accountwindow/HistoryStore.h"
#include "lib/QtMainQueueDriver.h"
#include "platform/Bundle.h"
#include "storage/StorageItemDelegate.h"
#include "storage/StorageRequestQueue.h"
#include "storagewindow/StorageWindow.h"
#include "storagewindow/StorageWindowState.h"
#include "storagewindow/StorageWindowViewController.h"
#include "storagewindow/WaitingView.h"
#include "storagewindow/iconview/StorageIconCollectionView.h"
#include "storagewindow/iconview/StorageIconView.h"
#include "storagewindow/iconview/StorageIconViewModel.h"
#include "storagewindow/listview/StorageListModel.h"
#include "storagewindow/listview/StorageListOutlineView.h"
#include "storagewindow/listview/StorageListView.h"
#include "S3ServerProcess.h"
#include "ScaleBenchStartup.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int FOLDERS = 10;
const char* const ACCESS_KEY = "S3RVER";
const char* const SECRET_KEY = "S3RVER";

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One figure: "name  value unit  (target)  ok|over"; a figure without a target says so.
void print(const std::string& name, double value, const std::string& unit, std::optional<double> target)
{
    if (target)
        std::printf("%-44s %10.2f %-6s target <= %8.2f  %s\n", name.c_str(), value, unit.c_str(), *target,
                    value <= *target ? "ok" : "over");
    else
        std::printf("%-44s %10.2f %-6s\n", name.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

double residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr);
    return 0;
}

// Runs the Qt loop until the condition holds; false after the time-out.
bool runUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(600))
{
    const auto deadline = Clock::now() + timeout;
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

size_t collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One control call of the test server; false (and why on stderr) when refused.
bool control(int port, const std::string& method, const std::string& route, const std::string& body = {})
{
    CURL* curl = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/__control/" + route;
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (!body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    long status = 0;
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || status != 200) {
        std::cerr << method << " " << route << ": " << curl_easy_strerror(code) << " " << status << " " << answer << "\n";
        return false;
    }
    return true;
}

// The bucket: `count` keys at its top, FOLDERS of them folders holding one object each;
// names of 20 to 60 characters, bodies of 0 to 4000 bytes, modification times spread
// over three years in no relation to the names, the same every run.
bool fillBucket(int port, const std::string& bucket, int count)
{
    if (!control(port, "PUT", "bucket?name=" + bucket))
        return false;
    std::mt19937 random(76);
    std::mt19937 dates(77);
    constexpr long long FIRST_DATE = 1577836800;  // 2020-01-01
    constexpr long long DATE_SPAN = 3LL * 365 * 24 * 3600;
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_ ";
    nlohmann::json chunk = nlohmann::json::array();
    const auto send = [&] {
        const bool sent = chunk.empty() || control(port, "POST", "objects?bucket=" + bucket, chunk.dump());
        chunk = nlohmann::json::array();
        return sent;
    };
    for (int i = 0; i < count; ++i) {
        const int length = 20 + static_cast<int>(random() % 41);
        std::string name = std::to_string(i) + "-";
        while (static_cast<int>(name.size()) < length)
            name += letters[random() % letters.size()];
        const bool folder = i % (count / FOLDERS) == 0;
        if (folder)
            chunk.push_back({{"key", name + "/inside.txt"}, {"data", "x"}});
        else
            chunk.push_back({{"key", name + ".txt"},
                             {"data", std::string(random() % 4000, 'd')},
                             {"modified", FIRST_DATE + static_cast<long long>(dates() % DATE_SPAN)}});
        if (chunk.size() == 5000 && !send())
            return false;
    }
    return send();
}

S3Info serverInfo(int port)
{
    S3Info info;
    info.isCompatible = true;
    info.accessKeyID = ACCESS_KEY;
    info.secretAccessKey = SECRET_KEY;
    info.endPoint = "localhost";
    info.port = port;
    info.signVersion = S3SignVersion::v4;
    info.useSecure = false;
    return info;
}

// The first page of the bucket's top level through Bucketry, in ms; < 0 on failure.
double firstPageMs(const S3Info& info, const std::string& bucket)
{
    std::atomic<bool> done = false;
    std::optional<double> elapsed;
    bool failed = false;
    const auto start = Clock::now();
    auto request = std::make_shared<S3RawListBucketRequest>(info);
    request->request(
        bucket, std::nullopt, "", std::nullopt, true, [](const std::string&, auto, auto) {},
        [&](std::optional<S3Error> error) {
            elapsed = msSince(start);
            failed = error.has_value();
            if (error)
                std::cerr << "first page: " << error->description() << "\n";
            done = true;
        });
    runUntil([&] { return done.load(); });
    return failed ? -1 : elapsed.value_or(-1);
}

// The whole top level through Bucketry, in ms, and how many entries; < 0 on failure.
std::pair<double, std::size_t> bareListingMs(const S3Info& info, const std::string& bucket)
{
    std::atomic<bool> done = false;
    double elapsed = -1;
    std::size_t count = 0;
    const auto start = Clock::now();
    auto request = std::make_shared<S3ListBucketRequest>(info);
    request->request(bucket, std::nullopt, "/", [&](std::vector<S3File> files, std::optional<S3Error> error) {
        if (!error)
            elapsed = msSince(start);
        count = files.size();
        done = true;
    });
    runUntil([&] { return done.load(); });
    return {elapsed, count};
}

// The application's side of a storage window: one account, its root, queue and look.
class Shell final : public StorageWindowAccesor, public StorageWindowDelegate {
public:
    std::shared_ptr<StorageItem> rootStorageItem(const std::shared_ptr<Account>&) const override { return root; }
    std::shared_ptr<StorageRequestQueue> storageRequestQueue(const std::shared_ptr<Account>&) const override
    {
        return queue;
    }
    std::shared_ptr<StorageWindowState> windowState(const std::shared_ptr<Account>&) const override { return state; }
    void showFileInformation(const std::shared_ptr<StorageItem>&, const std::shared_ptr<Account>&) override {}
    void storageWindowWillClose(StorageWindow& window) override
    {
        if (window.viewController())
            window.viewController()->close();
    }

    std::shared_ptr<StorageItem> root;
    std::shared_ptr<StorageRequestQueue> queue = std::make_shared<StorageRequestQueue>(2);
    std::shared_ptr<StorageWindowState> state = std::make_shared<StorageWindowState>();
};

// Calls `painted` after every paint of the widget has been carried out.
class PaintWatch final : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<void()> painted) : m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return false;
        // Through every filter, the scroll area's own among them, then the notice.
        m_inside = true;
        QCoreApplication::sendEvent(object, event);
        m_inside = false;
        m_painted();
        return true;
    }

private:
    std::function<void()> m_painted;
    bool m_inside = false;
};

// The time the tree first tells of listed children: the window's first page is in.
class FirstPageWatch final : public StorageItemDelegate {
public:
    std::optional<Clock::time_point> at;

    void storageItemDidChange(const Item&) override {}
    void storageItemDidAddChild(const Item&, const Item&) override { seen(); }
    void storageItemDidAddChildren(const Item&, const std::vector<Item>&) override { seen(); }
    void storageItemDidRemoveChild(const Item&, const Item&, std::size_t) override {}
    void storageItemDidReplaceChild(const Item&, const Item&, const Item&) override {}
    void storageItemDidRemoveChildren(const Item&, const std::vector<Item>&) override {}

private:
    void seen()
    {
        if (!at)
            at = Clock::now();
    }
};

struct PageFigures {
    double median = 0;
    double slowest = 0;
    int pages = 0;
};

// Scrolls the view a page at a time from the top to the bottom, each page painted.
PageFigures scrollPages(QAbstractItemView& view)
{
    QScrollBar& bar = *view.verticalScrollBar();
    bar.setValue(bar.minimum());
    QCoreApplication::processEvents();
    std::vector<double> times;
    // The top page is painted as it is; every other one is the scroll to it and its paint.
    auto start = Clock::now();
    for (;;) {
        view.viewport()->grab();
        times.push_back(msSince(start));
        if (bar.value() >= bar.maximum())
            break;
        start = Clock::now();
        bar.setValue(std::min(bar.maximum(), bar.value() + std::max(1, bar.pageStep())));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back(), static_cast<int>(times.size())};
}

// A storage window over a new connection to the server (nothing listed yet), with the
// given look, shown.
struct OpenWindow {
    std::shared_ptr<AmazonS3CompatibleAccount> account;
    std::shared_ptr<Shell> shell;
    QPointer<StorageWindow> window;

    StorageWindowViewController& controller() const { return *window->viewController(); }
    void close()
    {
        if (!window)
            return;
        window->close();
        runUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        });
    }
};

std::optional<OpenWindow> openWindow(int port, StorageViewType type, StorageViewSortOrder sort)
{
    OpenWindow open;
    open.account = std::make_shared<AmazonS3CompatibleAccount>(AccountBase::makeID());
    open.account->setAccountName("scale");
    open.account->setEndPoint("http://localhost:" + std::to_string(port));
    open.account->setAccessKeyID(ACCESS_KEY);
    open.account->setEncodedSecretAccessKey(UT::encode(SECRET_KEY));
    open.shell = std::make_shared<Shell>();
    bool connected = false;
    open.account->connect(false, [&](std::shared_ptr<StorageItem> item, std::optional<StorageError> error) {
        if (error)
            std::cerr << "connect: " << error->description() << "\n";
        open.shell->root = std::move(item);
        connected = true;
    });
    if (!runUntil([&] { return connected; }) || !open.shell->root)
        return std::nullopt;
    open.shell->state->type = type;
    open.shell->state->sort = sort;

    open.window = new StorageWindow(nullptr, nullptr);
    open.window->resize(1000, 700);
    open.window->setAccessor(open.shell);
    open.window->setDelegate(open.shell);
    open.window->setAccounts({open.account});
    open.window->show();
    runUntil([&] { return open.window->isVisible(); });
    return open;
}

// The shown folder view's parts that the listing figures watch.
struct WatchedView {
    QWidget* viewport = nullptr;
    QWidget* covered = nullptr;  // where its waiting view sits while it lists
    const QAbstractItemModel* model = nullptr;

    static WatchedView of(StorageView* view)
    {
        if (auto* list = dynamic_cast<StorageListView*>(view))
            return {list->outlineView()->viewport(), list->outlineView(), list->model()};
        if (auto* icon = dynamic_cast<StorageIconView*>(view))
            return {icon->collectionView()->viewport(), icon->collectionView(), icon->model()};
        return {};
    }
    bool showsAll(int objects) const
    {
        return model->rowCount() >= objects && !covered->findChild<WaitingView*>();
    }
};

// The longest time the Qt loop went without turning, sampled by a 1 ms timer: what a
// user feels as the window freezing.
class LoopBlockWatch {
public:
    LoopBlockWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
        m_last = Clock::now();
        m_timer.start(1);
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

// The bucket opened in a new window showing that view sorted by date, so that every
// page's rows land all over the rows already shown: the longest GUI block while the
// pages arrive, and the whole listing shown against the bare listing.
bool pagesArrivingFigures(int port, const std::string& bucket, int objects, StorageViewType type, double floor)
{
    auto open = openWindow(port, type, StorageViewSortOrder::date);
    if (!open)
        return false;
    std::unique_ptr<PaintWatch> watch;
    std::optional<double> wholeListing;
    Clock::time_point start;
    const auto watchView = [&] {
        const WatchedView view = WatchedView::of(open->controller().shownView());
        if (!view.viewport || watch)
            return;
        watch = std::make_unique<PaintWatch>(view.viewport, [&, view] {
            if (!wholeListing && view.showsAll(objects))
                wholeListing = msSince(start);
        });
    };
    std::optional<LoopBlockWatch> blocks;
    blocks.emplace();
    start = Clock::now();
    open->controller().openAccount(open->account, "/" + bucket, false);
    watchView();
    const bool shown = runUntil([&] {
        watchView();
        return wholeListing.has_value();
    });
    const double longest = blocks->longestMs();
    blocks.reset();
    watch.reset();
    open->close();
    const std::string name = type == StorageViewType::icon ? "icon view" : "list view";
    if (!shown) {
        std::cerr << "the " << name << " did not show " << objects << " rows sorted by date\n";
        return false;
    }
    print(name + ", pages arriving sorted by date: longest GUI block", longest, "ms", 50);
    print(name + ", pages arriving sorted by date: whole listing / floor", *wholeListing / floor, "x", 1.5);
    return true;
}

int storageWindowFigures(int port, const std::string& bucket, int objects)
{
    const S3Info info = serverInfo(port);
    const double firstPage = firstPageMs(info, bucket);
    if (firstPage < 0) {
        std::cerr << "the first listing page failed\n";
        return 1;
    }

    auto open = openWindow(port, StorageViewType::list, StorageViewSortOrder::none);
    if (!open)
        return 1;
    const auto& account = open->account;
    const auto& shell = open->shell;
    StorageWindowViewController& controller = open->controller();

    // Registered before the views, so it hears of the first page before they do.
    const auto firstPageWatch = std::make_shared<FirstPageWatch>();
    shell->root->addDelegate(firstPageWatch);
    // Paints of the list are watched from the moment its view exists.
    std::optional<Clock::time_point> firstRows;
    std::optional<double> wholeListing;
    double residentBefore = residentKiB();
    double residentAfter = 0;
    std::unique_ptr<PaintWatch> watch;
    Clock::time_point start;
    const auto watchList = [&] {
        auto* view = dynamic_cast<StorageListView*>(controller.shownView());
        if (!view || watch)
            return;
        watch = std::make_unique<PaintWatch>(view->outlineView()->viewport(), [&, view] {
            const int rows = view->model()->rowCount();
            if (rows > 0 && !firstRows)
                firstRows = Clock::now();
            if (!wholeListing && WatchedView::of(view).showsAll(objects)) {
                wholeListing = msSince(start);
                residentAfter = residentKiB();
            }
        });
    };
    residentBefore = residentKiB();
    start = Clock::now();
    controller.openAccount(account, "/" + bucket, false);
    watchList();
    if (!runUntil([&] {
            watchList();
            return wholeListing.has_value();
        })) {
        std::cerr << "the list view did not show " << objects << " rows\n";
        return 1;
    }
    auto* listView = dynamic_cast<StorageListView*>(controller.shownView());
    const auto [floor, listed] = bareListingMs(info, bucket);
    if (floor < 0 || listed != static_cast<std::size_t>(objects)) {
        std::cerr << "the bare listing failed (" << listed << " entries)\n";
        return 1;
    }
    shell->root->removeDelegate(firstPageWatch.get());
    if (!firstPageWatch->at) {
        std::cerr << "the window's listing told of no page\n";
        return 1;
    }
    const auto between = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    print("list: first listing page (bare)", firstPage, "ms", std::nullopt);
    print("list: first page in the window", between(start, *firstPageWatch->at), "ms", std::nullopt);
    print("list: first rows painted after the first page", between(*firstPageWatch->at, *firstRows), "ms", 300);
    print("list: whole listing painted", *wholeListing, "ms", std::nullopt);
    print("list: bare Bucketry listing (floor)", floor, "ms", std::nullopt);
    print("list: whole listing / floor", *wholeListing / floor, "x", 1.5);
    print("resident growth per row", (residentAfter - residentBefore) * 1024 / objects, "bytes", 1024);

    const PageFigures listPages = scrollPages(*listView->outlineView());
    print("list: page paint, median of " + std::to_string(listPages.pages), listPages.median, "ms", 4);
    print("list: page paint, slowest", listPages.slowest, "ms", 16);

    for (const auto& [order, name] : std::vector<std::pair<StorageViewSortOrder, std::string>>{
             {StorageViewSortOrder::name, "name"},
             {StorageViewSortOrder::date, "date"},
             {StorageViewSortOrder::size, "size"},
             {StorageViewSortOrder::name, "name again"}}) {
        const auto sortStart = Clock::now();
        controller.setSortOrder(order);
        listView->outlineView()->viewport()->grab();
        print("list: sort by " + name, msSince(sortStart), "ms", 150);
    }

    watch.reset();
    const auto switchStart = Clock::now();
    controller.setViewType(StorageViewType::icon);
    auto* iconView = dynamic_cast<StorageIconView*>(controller.shownView());
    if (!iconView || !runUntil([&] { return iconView->collectionView()->model()->rowCount() >= objects; })) {
        std::cerr << "the icon view did not show " << objects << " items\n";
        return 1;
    }
    iconView->collectionView()->viewport()->grab();
    print("icon: switched to and painted", msSince(switchStart), "ms", std::nullopt);
    const PageFigures iconPages = scrollPages(*iconView->collectionView());
    print("icon: page paint, median of " + std::to_string(iconPages.pages), iconPages.median, "ms", 4);
    print("icon: page paint, slowest", iconPages.slowest, "ms", 16);
    for (const auto& [order, name] : std::vector<std::pair<StorageViewSortOrder, std::string>>{
             {StorageViewSortOrder::date, "date"},
             {StorageViewSortOrder::size, "size"},
             {StorageViewSortOrder::name, "name"}}) {
        const auto sortStart = Clock::now();
        controller.setSortOrder(order);
        iconView->collectionView()->viewport()->grab();
        print("icon: sort by " + name, msSince(sortStart), "ms", 150);
    }

    open->close();
    for (const StorageViewType type : {StorageViewType::list, StorageViewType::icon})
        if (!pagesArrivingFigures(port, bucket, objects, type, floor))
            return 1;
    return 0;
}

// The account window's shell: the history store's entries, nothing else.
class HistoryShell final : public AccountWindowApplication, public AccountListViewControllerAccessor {
public:
    std::shared_ptr<Account> accountOfStorageItem(const StorageItem&) const override { return nullptr; }
    void addHistories(const std::shared_ptr<Account>&, const VellumcrateNotifies&) override {}
    std::vector<std::shared_ptr<Account>> accounts() override { return {account}; }
    AccountState accountState(const Account&) override { return AccountState::disconnected; }
    void openAccount(std::shared_ptr<Account>, std::optional<std::string>, bool, std::function<void(bool)>) override {}
    void createAccount(std::shared_ptr<Account>) override {}
    void updateAccount(std::shared_ptr<Account>) override {}
    void removeAccount(std::shared_ptr<Account>) override {}
    std::vector<std::shared_ptr<History>> histories() override { return store->histories(); }
    void removeHistories(const std::vector<std::string>&) override {}
    void showPreferences() override {}
    void showAbout() override {}
    void openSignUpPage(ZephraAccountType) override {}
    void terminate() override {}
    void lockPopover() override {}
    void unlockPopover() override {}
    void removeAllHistories() override {}
    void reorderAccounts(std::vector<std::shared_ptr<Account>>) override {}

    std::shared_ptr<Account> account;
    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>();
};

int historyFigures(int entries)
{
    auto shell = std::make_shared<HistoryShell>();
    auto account = std::make_shared<AmazonS3CompatibleAccount>(AccountBase::makeID());
    account->setAccountName("history");
    shell->account = account;
    const auto when = std::chrono::system_clock::now();
    for (int done = 0; done < entries;) {
        VellumcrateNotifies notifies;
        for (int i = 0; i < 1000 && done < entries; ++i, ++done) {
            VellumcrateNotify notify;
            notify.id = "event-" + std::to_string(done);
            notify.action = done % 3 == 0 ? VellumcrateNotify::Action::put : VellumcrateNotify::Action::download;
            notify.path = "/bucket/folder " + std::to_string(done % 50) + "/file " + std::to_string(done) + ".txt";
            notify.date = when - std::chrono::seconds(entries - done);
            notify.message = {"Uploaded", "アップロードしました"};
            notifies.push_back(std::make_shared<const VellumcrateNotify>(std::move(notify)));
        }
        shell->store->addHistories(*account, notifies);
    }
    const std::size_t kept = shell->store->histories().size();

    const auto start = Clock::now();
    QWidget host;
    host.resize(400, 600);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* controller = new AccountListViewController(shell, shell);
    layout->addWidget(controller);
    shell->store->setDelegate(controller->historyStoreDelegate());
    host.show();
    controller->setMode(AccountListViewController::Mode::history);
    QCoreApplication::processEvents();
    controller->historyListView()->tableView()->viewport()->grab();
    print("history: " + std::to_string(kept) + " of " + std::to_string(entries) + " kept, first page painted",
          msSince(start), "ms", 200);
    return 0;
}

[[noreturn]] void usage(const std::string& problem)
{
    std::cerr << problem
              << "\nusage: quillmere_scale_bench [--objects N] [--histories N] [--starts N] [--startup-only]\n";
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    int objects = 100000;
    int histories = 10000;
    int starts = 5;
    bool startupOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--startup-only") {
            startupOnly = true;
            continue;
        }
        if (i + 1 >= argc)
            usage("missing value of " + arg);
        if (arg == "--objects")
            objects = std::atoi(argv[++i]);
        else if (arg == "--histories")
            histories = std::atoi(argv[++i]);
        else if (arg == "--starts")
            starts = std::atoi(argv[++i]);
        else
            usage("unknown option " + arg);
    }
    if (objects < FOLDERS || histories < 1 || starts < 1)
        usage("too few objects, entries or starts");

    const int startupStatus = startupFigures(print, starts);
    if (startupOnly)
        return startupStatus;

    // The settings and history files go to a folder of this run.
    std::string home = (fs::temp_directory_path() / "quillmere-scale-bench-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return 1;
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // Filling takes minutes: the server's data stays in a folder of its own per size and
    // is used again while it exists.
    const fs::path data = fs::temp_directory_path() / ("quillmere-scale-bench-" + std::to_string(objects));
    // Named for what the filling gives: a folder filled before the objects had dates of
    // their own is filled again.
    const fs::path filled = data / "filled-with-dates";
    if (!fs::exists(filled))
        fs::remove_all(data);
    ::setenv("S3SERVER_DATA_DIR", (data / "server").c_str(), 1);
    S3ServerProcess server(QUILLMERE_S3_SERVER_SCRIPT);
    const int port = server.start();
    if (port == 0) {
        std::cerr << "the test S3 server did not start (node " << QUILLMERE_S3_SERVER_SCRIPT << ")\n";
        return 1;
    }
    const std::string bucket = "scale-bench";
    if (!fs::exists(filled)) {
        const auto fillStart = Clock::now();
        if (!fillBucket(port, bucket, objects))
            return 1;
        std::ofstream(filled) << objects << "\n";
        print("(bucket of " + std::to_string(objects) + " filled)", msSince(fillStart) / 1000, "s", std::nullopt);
    }

    QApplication app(argc, argv);
    QtMainQueueDriver::install();
    platform::Bundle::setResourcePath(QUILLMERE_RESOURCE_DIR);
    int status = storageWindowFigures(port, bucket, objects);
    if (status == 0)
        status = historyFigures(histories);
    fs::remove_all(home);
    return status;
}
