// Sends the user's feedback (GET "/feedback/send.json" with the whole text as "body"),
// without any login.
//
// Owner: the feedback window, one request per send; made with std::make_shared.
// Threads: execute() and cancel() on the main thread; the completion runs once, later,
// on the main queue, with no error when the service took the feedback.
#pragma once

#include <string>

#include "vellumcrate/VellumcrateRequest.h"

class VellumcrateSendFeedbackRequest : public VellumcrateRequest {
public:
    explicit VellumcrateSendFeedbackRequest(std::string message);

    void execute(ErrorCompletion completion);

private:
    void handleResponse(const std::string& title, const ErrorCompletion& completion, const std::optional<JSON>& json,
                        const std::optional<StorageError>& error);

    const std::string m_message;
};
