/*
 * Fetches each target room's notifications one room at a time, page by page, starting after the id
 * the account state holds for that room. chooseTargets fills m_downloadStates once in the
 * constructor. downloadNextPage and handlePage then alternate, with m_downloadStatesIndex on the
 * room in progress and each DownloadState collecting that room's pages. After the last room,
 * reportResult merges all rooms, sorts them by date and keeps the newest m_limit for the delegate.
 * cancel sets a flag that both methods check before doing more.
 */
#include "vellumcrate/VellumcrateNotificationDownloader.h"

#include <algorithm>

#include "lib/Logger.h"
#include "storage/StorageItemUtil.h"

// One per target room, shared by the downloader's list and every pending page completion of that
// room.
struct VellumcrateNotificationDownloader::DownloadState {
    VellumcrateRequest::User::Bucket bucket;
    // Sent as "id" with every page of the room.
    std::int64_t lastNotificationID = FIRST_NOTIFICATION_ID;
    // Full pages taken so far; the next page is repeatCount + 1.
    std::int64_t repeatCount = 0;
    // The latest page request, kept for cancel().
    std::shared_ptr<VellumcrateGetNotificationRequest> request;
    VellumcrateNotifies notifies;
};

namespace {

void log(const std::string& text, Logger::LogLevel level)
{
    applicationLog(std::string(VellumcrateNotificationDownloader::LOG) + ":" + text, level);
}

}  // namespace

std::shared_ptr<VellumcrateNotificationDownloader> VellumcrateNotificationDownloader::make(
    std::string accountID, VellumcrateRequest::User user, std::shared_ptr<VellumcrateAccountState> state,
    std::int64_t limit, std::weak_ptr<VellumcrateNotificationDownloaderDelegate> delegate)
{
    // Started only once built: a page's completion holds the downloader by shared_ptr.
    std::shared_ptr<VellumcrateNotificationDownloader> downloader(new VellumcrateNotificationDownloader(
        std::move(accountID), std::move(user), std::move(state), limit, std::move(delegate)));
    downloader->downloadNextPage();
    return downloader;
}

VellumcrateNotificationDownloader::VellumcrateNotificationDownloader(
    std::string accountID, VellumcrateRequest::User user, std::shared_ptr<VellumcrateAccountState> state,
    std::int64_t limit, std::weak_ptr<VellumcrateNotificationDownloaderDelegate> delegate)
    : m_accountID(std::move(accountID)),
      m_user(std::move(user)),
      m_state(std::move(state)),
      m_limit(limit),
      m_delegate(std::move(delegate))
{
    chooseTargets();
}

VellumcrateNotificationDownloader::~VellumcrateNotificationDownloader()
{
    cancel();
}

void VellumcrateNotificationDownloader::chooseTargets()
{
    for (const auto& bucket : m_user.bucket) {
        const std::optional<std::int64_t> stored = m_state->lastNotificationID(bucket.name);
        const std::string storedText = stored ? std::to_string(*stored) : "none";
        // A room is fetched only when its bucket has a nonzero id, is visible and differs from the
        // stored id. A room with no stored id counts as differing, so it starts from
        // FIRST_NOTIFICATION_ID.
        const bool target = bucket.notification_id != 0 && bucket.visible && stored != bucket.notification_id;
        log("bucket " + bucket.name + "(" + (bucket.visible ? "visible" : "invisible") +
                " id=" + std::to_string(bucket.notification_id) + " room=" + bucket.socketio_room +
                 " last_id=" + storedText + ") is " + (target ? "target" : "not target"),
            Logger::LogLevel::debug);
        if (!target)
            continue;
        auto entry = std::make_shared<DownloadState>();
        entry->bucket = bucket;
        entry->lastNotificationID = stored.value_or(FIRST_NOTIFICATION_ID);
        m_downloadStates.push_back(std::move(entry));
    }
}

void VellumcrateNotificationDownloader::downloadNextPage()
{
    if (m_cancel)
        return;
    if (m_downloadStatesIndex >= m_downloadStates.size()) {
        reportResult();
        return;
    }
    const auto entry = m_downloadStates[m_downloadStatesIndex];
    // The cap counts only this room's notifications, so each room may gather up to m_limit and
    // reportResult trims the total. For example, m_limit 2500 with 1000 already taken asks for
    // min(1500, 1000) = 1000.
    const std::int64_t limit =
        std::min(m_limit - static_cast<std::int64_t>(entry->notifies.size()), MAX_PAGE_SIZE);
    const std::int64_t page = entry->repeatCount + 1;
    auto request = std::make_shared<VellumcrateGetNotificationRequest>(m_accountID);
    const std::string title = StorageItemUtil::logServiceRequest(
        LOG, m_accountID + " download notify page=" + std::to_string(page) + " room=" + entry->bucket.socketio_room);
    log("download " + entry->bucket.socketio_room + " repeat=" + std::to_string(entry->repeatCount) +
            " limit=" + std::to_string(limit),
        Logger::LogLevel::debug);
    // The completion holds the downloader: a released one finishes its work.
    request->execute(m_user.authorization_token, entry->bucket.socketio_room, entry->lastNotificationID, limit, page,
                     [self = shared_from_this(), entry, limit, title](
                         std::optional<VellumcrateRequest::Notification> answer, std::optional<StorageError> error) {
                         self->handlePage(entry, limit, title, answer, error);
                     });
    // Kept so cancel() can reach the page in flight; it replaces the room's previous page request.
    entry->request = std::move(request);
}

void VellumcrateNotificationDownloader::handlePage(const std::shared_ptr<DownloadState>& entry, std::int64_t limit,
                                                   const std::string& title,
                                                   const std::optional<VellumcrateRequest::Notification>& answer,
                                                   const std::optional<StorageError>& error)
{
    // Logged before the cancel check, so a page ending after cancel() still leaves its failure in
    // the log.
    StorageItemUtil::logServiceRequestFailure(LOG, title, error);
    if (m_cancel)
        return;
    if (answer) {
        const auto brought = static_cast<std::int64_t>(answer->notifies.size());
        entry->notifies.insert(entry->notifies.end(), answer->notifies.begin(), answer->notifies.end());
        // Another page of the same room follows only while the room is under m_limit and the page
        // came back full; a short page ends the room.
        if (static_cast<std::int64_t>(entry->notifies.size()) < m_limit && brought >= limit) {
            ++entry->repeatCount;
            downloadNextPage();
            return;
        }
    }
    // A failed page, with no answer, also ends its room, but the delegate gets no last id for it.
    ++m_downloadStatesIndex;
    if (answer) {
        if (const auto delegate = m_delegate.lock())
            delegate->notificationDownloader(*this, entry->bucket.name, answer->last_id);
    }
    downloadNextPage();
}

void VellumcrateNotificationDownloader::reportResult()
{
    VellumcrateNotifies all;
    for (const auto& entry : m_downloadStates)
        all.insert(all.end(), entry->notifies.begin(), entry->notifies.end());
    // Oldest first; the stable sort keeps equal dates in room order, then in page order.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->date < b->date; });
    // Drops the oldest beyond the limit: 1200 gathered with m_limit 1000 erases the first 200, and
    // a negative m_limit erases all.
    if (static_cast<std::int64_t>(all.size()) > m_limit)
        all.erase(all.begin(), all.end() - std::max<std::int64_t>(m_limit, 0));
    if (const auto delegate = m_delegate.lock())
        delegate->notificationDownloader(*this, all);
}

void VellumcrateNotificationDownloader::cancel()
{
    m_cancel = true;
    // Every room's last request is cancelled, finished ones included; any completion still
    // arriving returns at handlePage's m_cancel check.
    for (const auto& entry : m_downloadStates) {
        if (entry->request)
            entry->request->cancel();
    }
}
