/*
 * Sends the feedback text with no Authorization header. An answer that passes the check counts as
 * success once it holds a string "body"; that body and the optional "length" are written to the
 * debug log, and the completion gets no error.
 */
#include "vellumcrate/VellumcrateSendFeedbackRequest.h"

#include "vellumcrate/TextCharacters.h"

VellumcrateSendFeedbackRequest::VellumcrateSendFeedbackRequest(std::string message) : m_message(std::move(message))
{
}

void VellumcrateSendFeedbackRequest::execute(ErrorCompletion completion)
{
    // The start line carries the text's length as counted by TextCharacters rather than the text
    // itself.
    const std::string title =
        logServiceRequest("feedback length=" + std::to_string(TextCharacters::count(m_message)));
    const std::string url = makeURL("/feedback/send.json", {{"body", m_message}});
    log("request " + url, Logger::LogLevel::debug);
    startExchange(url, {}, title, std::move(completion), &VellumcrateSendFeedbackRequest::handleResponse);
}

void VellumcrateSendFeedbackRequest::handleResponse(const std::string& title, const ErrorCompletion& completion,
                                                    const std::optional<JSON>& json,
                                                    const std::optional<StorageError>& error)
{
    // The completion takes only an error, so this handler checks the error itself;
    // completeIfFailed needs a Completion that carries a result.
    logServiceRequestFailure(title, error);
    if (error) {
        completeWithResult(completion, error);
        return;
    }
    std::string body;
    try {
        // A missing or non-string "body" fails the request with the invalid-response error, even
        // though the answer passed the base check.
        body = json->member("body").string();
    } catch (const JSON::Error&) {
        completeWithResult(completion, invalidResponseError());
        return;
    }
    std::int64_t length = 0;
    try {
        // A missing or non-integer length is not a failure; the log then shows 0.
        length = json->member("length").int_();
    } catch (const JSON::Error&) {
        length = 0;
    }
    log("response feedback/send", Logger::LogLevel::debug);
    log(body + "/" + std::to_string(length), Logger::LogLevel::debug);
    completeWithResult(completion, std::nullopt);
}
