// Reports one activity of the user to the service (GET "/notification/put_notify.json"
// with the room, the kind of activity and, when given, the key and the two texts). Any
// answer that passes the check is a success.
//
// Owner: its caller, one request per post; made with std::make_shared.
// Threads: execute() and cancel() on the main thread; the completion runs once, later,
// on the main queue.
#pragma once

#include <optional>
#include <string>

#include "vellumcrate/VellumcrateRequest.h"

class VellumcratePutNotificationRequest : public VellumcrateRequest {
public:
    // `accountID` serves the log only; `authorization` is the user's token.
    VellumcratePutNotificationRequest(std::string accountID, std::string authorization);

    // An absent key or text leaves its pair out of the query; an empty one is sent empty.
    void execute(const std::string& room, const std::string& act, const std::optional<std::string>& key,
                 const std::optional<std::string>& valueJP, const std::optional<std::string>& valueEN,
                 Completion<bool> completion);

private:
    void handleResponse(const std::string& title, const Completion<bool>& completion, const std::optional<JSON>& json,
                        const std::optional<StorageError>& error);

    const std::string m_accountID;
    const std::string m_authorization;
};
