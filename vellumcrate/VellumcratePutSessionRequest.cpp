/*
 * Keeps a login session alive. execute sends an empty query with the token. handleResponse reads
 * two integers from the answer into a PutSession and delivers it on the main queue, or delivers an
 * invalid-response error when either one cannot be read as an integer.
 */
#include "vellumcrate/VellumcratePutSessionRequest.h"

std::string VellumcrateRequest::PutSession::description() const
{
    return "PutSession(current_time: " + std::to_string(current_time) +
           ", login_session_time: " + std::to_string(login_session_time) + ")";
}

VellumcratePutSessionRequest::VellumcratePutSessionRequest(std::string accountID) : m_accountID(std::move(accountID))
{
}

void VellumcratePutSessionRequest::execute(const std::string& authorization, Completion<PutSession> completion)
{
    const std::string title = logServiceRequest(m_accountID + " put session");
    // An empty map adds no "?", so the address is the base address followed only by the path.
    const std::string url = makeURL("/auth/put_session.json", {});
    log("request " + url, Logger::LogLevel::debug);
    startExchange(url, {{"Authorization", authorization}}, title, std::move(completion),
                  &VellumcratePutSessionRequest::handleResponse);
}

void VellumcratePutSessionRequest::handleResponse(const std::string& title, const Completion<PutSession>& completion,
                                                  const std::optional<JSON>& json,
                                                  const std::optional<StorageError>& error)
{
    if (completeIfFailed(title, completion, error))
        return;
    PutSession record;
    try {
        // json is set here because checkResponse gives the handler exactly one of json and error,
        // and the error case has already returned.
        record.current_time = json->member("current_time").int_();
        record.login_session_time = json->member("login_session_time").int_();
    } catch (const JSON::Error&) {
        // A partly read record is dropped: if current_time reads but login_session_time does not,
        // the caller gets only the error.
        completeWithError(completion, invalidResponseError());
        return;
    }
    log("response put_session", Logger::LogLevel::debug);
    log(record.description(), Logger::LogLevel::debug);
    completeWithResult(completion, record);
}
