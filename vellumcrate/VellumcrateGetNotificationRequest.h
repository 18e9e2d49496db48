// Fetches one page of a bucket room's notifications (GET "/notification/get_notify.json"
// with the user's token), newest first, and reads the room's last notification id.
//
// Owner: the notification downloader, one request per page; made with std::make_shared.
// Threads: execute() and cancel() on the main thread; the completion runs once, later,
// on the main queue.
#pragma once

#include <cstdint>
#include <string>

#include "storage/VellumcrateNotify.h"
#include "vellumcrate/VellumcrateRequest.h"

struct VellumcrateRequest::Notification {
    std::int64_t last_id = 0;
    VellumcrateNotifies notifies;  // in the order of the answer

    // "Notification(last_id: 12, notifies: [action=put room=r1 path=/a.txt, ...])"
    std::string description() const;
};

class VellumcrateGetNotificationRequest : public VellumcrateRequest {
public:
    // `accountID` serves the log only.
    explicit VellumcrateGetNotificationRequest(std::string accountID);

    // `authorization`, the user's token, is sent unchanged; `id` is where the list
    // starts, `page` counts from 1.
    void execute(const std::string& authorization, const std::string& room, std::int64_t id, std::int64_t limit,
                 std::int64_t page, Completion<Notification> completion);

private:
    void handleResponse(const std::string& title, const Completion<Notification>& completion,
                        const std::optional<JSON>& json, const std::optional<StorageError>& error);

    const std::string m_accountID;
};
