// Fetches, after a login, the notifications the account missed: for every visible
// bucket room with something new it asks for the notifications after the last one taken
// in, page by page, one request at a time; it reports each finished room's new last id,
// then the newest notifications of all rooms up to its limit, oldest first.
//
// Owner: the account, by std::shared_ptr from make(); a running page request also holds
// it until its completion has run. Destroying it cancels. The delegate is held weakly:
// a report due while it is gone is dropped and the work goes on.
// Threads: main thread only; page completions arrive on the main queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/VellumcrateNotify.h"
#include "vellumcrate/VellumcrateAccountState.h"
#include "vellumcrate/VellumcrateGetNotificationRequest.h"
#include "vellumcrate/VellumcrateUser.h"

class VellumcrateNotificationDownloader;

class VellumcrateNotificationDownloaderDelegate {
public:
    virtual ~VellumcrateNotificationDownloaderDelegate() = default;
    // A room is done: `room` is its bucket's name (the key in the account state), the id
    // the last_id of its final page.
    virtual void notificationDownloader(VellumcrateNotificationDownloader& downloader, const std::string& room,
                                        std::int64_t lastNotificationID) = 0;
    // All rooms are done: at most the limit's number of notifications, oldest first.
    virtual void notificationDownloader(VellumcrateNotificationDownloader& downloader,
                                        const VellumcrateNotifies& notifies) = 0;
};

class VellumcrateNotificationDownloader : public std::enable_shared_from_this<VellumcrateNotificationDownloader> {
public:
    static constexpr const char* LOG = "vellumcrate-notification-dl";
    // The largest page ever asked for, whatever the limit.
    static constexpr std::int64_t MAX_PAGE_SIZE = 1000;
    // Where a room starts when the state holds nothing for it.
    static constexpr std::int64_t FIRST_NOTIFICATION_ID = 1;

    // Chooses the target rooms and starts the first request; with no target room the
    // empty list is reported before this returns. `state` is required.
    static std::shared_ptr<VellumcrateNotificationDownloader> make(
        std::string accountID, VellumcrateRequest::User user, std::shared_ptr<VellumcrateAccountState> state,
        std::int64_t limit, std::weak_ptr<VellumcrateNotificationDownloaderDelegate> delegate);
    virtual ~VellumcrateNotificationDownloader();
    VellumcrateNotificationDownloader(const VellumcrateNotificationDownloader&) = delete;
    VellumcrateNotificationDownloader& operator=(const VellumcrateNotificationDownloader&) = delete;

    // Stops for good: no further request and no report. Any time, any number of times.
    virtual void cancel();

protected:
    VellumcrateNotificationDownloader(std::string accountID, VellumcrateRequest::User user,
                                      std::shared_ptr<VellumcrateAccountState> state, std::int64_t limit,
                                      std::weak_ptr<VellumcrateNotificationDownloaderDelegate> delegate);

    // The next page of the current room, or the final report once all rooms are done.
    virtual void downloadNextPage();

private:
    struct DownloadState;

    void chooseTargets();
    void handlePage(const std::shared_ptr<DownloadState>& entry, std::int64_t limit, const std::string& title,
                    const std::optional<VellumcrateRequest::Notification>& answer,
                    const std::optional<StorageError>& error);
    void reportResult();

    const std::string m_accountID;
    const VellumcrateRequest::User m_user;
    const std::shared_ptr<VellumcrateAccountState> m_state;
    const std::int64_t m_limit;
    const std::weak_ptr<VellumcrateNotificationDownloaderDelegate> m_delegate;
    std::vector<std::shared_ptr<DownloadState>> m_downloadStates;  // in bucket order
    size_t m_downloadStatesIndex = 0;  // the room being fetched; the count once all are done
    bool m_cancel = false;
};
