/*
 * Formats a notification page for the log and fetches one page of a room's notifications with the
 * user's token. The answer is turned into its events, in answer order, plus the room's last id. A
 * page fails as a whole: unreadable events or a missing "last_id" give an invalid-response error
 * instead of a partial record.
 */
#include "vellumcrate/VellumcrateGetNotificationRequest.h"

#include "vellumcrate/VellumcrateNotifyJSON.h"

std::string VellumcrateRequest::Notification::description() const
{
    // Example: last_id 12 with two events gives "Notification(last_id: 12, notifies: [d1, d2])",
    // where d1 and d2 are each event's own description.
    std::string text = "Notification(last_id: " + std::to_string(last_id) + ", notifies: [";
    for (size_t i = 0; i < notifies.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += notifies[i]->description();
    }
    return text + "])";
}

VellumcrateGetNotificationRequest::VellumcrateGetNotificationRequest(std::string accountID)
    : m_accountID(std::move(accountID))
{
}

void VellumcrateGetNotificationRequest::execute(const std::string& authorization, const std::string& room,
                                                std::int64_t id, std::int64_t limit, std::int64_t page,
                                                Completion<Notification> completion)
{
    // The title names the account, the starting id and the page, and it is passed on to every
    // completion helper below.
    const std::string title =
        logServiceRequest(m_accountID + " get notify id=" + std::to_string(id) + " page=" + std::to_string(page));
    // Newest first, always: the downloader relies on it.
    const std::string url = makeURL("/notification/get_notify.json", {{"room", room},
                                                                       {"id", std::to_string(id)},
                                                                       {"limit", std::to_string(limit)},
                                                                       {"desc", "1"},
                                                                       {"page", std::to_string(page)}});
    log("request " + url, Logger::LogLevel::debug);
    // The token travels only in the Authorization header, not in the URL that is logged.
    startExchange(url, {{"Authorization", authorization}}, title, std::move(completion),
                  &VellumcrateGetNotificationRequest::handleResponse);
}

void VellumcrateGetNotificationRequest::handleResponse(const std::string& title,
                                                       const Completion<Notification>& completion,
                                                       const std::optional<JSON>& json,
                                                       const std::optional<StorageError>& error)
{
    if (completeIfFailed(title, completion, error))
        return;
    Notification record;
    // The events first, then "last_id"; both must be read.
    auto notifies = VellumcrateNotifyJSON::notifies(*json);
    if (!notifies) {
        // Sends an invalid-response error through the same helper used for transport errors, so
        // the caller meets a single failure path.
        completeIfFailed(title, completion, std::optional<StorageError>(invalidResponseError()));
        return;
    }
    record.notifies = std::move(*notifies);
    try {
        record.last_id = json->member("last_id").int_();
    } catch (const JSON::Error&) {
        completeIfFailed(title, completion, std::optional<StorageError>(invalidResponseError()));
        return;
    }
    log("response notification count=" + std::to_string(record.notifies.size()), Logger::LogLevel::debug);
    log(record.description(), Logger::LogLevel::debug);
    completeWithResult(completion, std::move(record));
}
