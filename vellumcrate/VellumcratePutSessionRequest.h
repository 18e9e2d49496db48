// Keeps a login session alive (GET "/auth/put_session.json" with the user's token) and
// reads the service's time and the session's new end.
//
// Owner: the account, one request per keep-alive; made with std::make_shared.
// Threads: execute() and cancel() on the main thread; the completion runs once, later,
// on the main queue.
#pragma once

#include <cstdint>
#include <string>

#include "vellumcrate/VellumcrateRequest.h"

struct VellumcrateRequest::PutSession {
    std::int64_t current_time = 0;        // the service's clock, in seconds
    std::int64_t login_session_time = 0;  // when the session ends, same clock

    // "PutSession(current_time: 1000, login_session_time: 4600)"
    std::string description() const;
    bool operator==(const PutSession&) const = default;
};

class VellumcratePutSessionRequest : public VellumcrateRequest {
public:
    // `accountID` serves the log only.
    explicit VellumcratePutSessionRequest(std::string accountID);

    // `authorization`, the user's token, is sent unchanged.
    void execute(const std::string& authorization, Completion<PutSession> completion);

private:
    void handleResponse(const std::string& title, const Completion<PutSession>& completion,
                        const std::optional<JSON>& json, const std::optional<StorageError>& error);

    const std::string m_accountID;
};
