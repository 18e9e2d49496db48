/*
 * Reports one user activity to the service. execute builds the query from the room, the act and
 * whichever optional values are present, and sends it with the user's token as the Authorization
 * header. handleResponse turns any answer that passes the base class's check into true. The base
 * class runs the exchange, checks the answer and delivers the completion on the main queue; the
 * answer body is never read here.
 */
#include "vellumcrate/VellumcratePutNotificationRequest.h"

VellumcratePutNotificationRequest::VellumcratePutNotificationRequest(std::string accountID, std::string authorization)
    : m_accountID(std::move(accountID)), m_authorization(std::move(authorization))
{
}

void VellumcratePutNotificationRequest::execute(const std::string& room, const std::string& act,
                                                const std::optional<std::string>& key,
                                                const std::optional<std::string>& valueJP,
                                                const std::optional<std::string>& valueEN,
                                                Completion<bool> completion)
{
    // The returned title tags the failure line that completeIfFailed writes later for this
    // request.
    const std::string title = logServiceRequest(m_accountID + " put notify " + act + " " + room);
    // Parameters is a std::map, so the pairs come out sorted by key, not in the order added: act,
    // key, room, value_en, value_jp.
    Parameters parameters{{"room", room}, {"act", act}};
    if (key)
        parameters["key"] = *key;
    if (valueJP)
        parameters["value_jp"] = *valueJP;
    if (valueEN)
        parameters["value_en"] = *valueEN;
    const std::string url = makeURL("/notification/put_notify.json", parameters);
    log("request " + url, Logger::LogLevel::debug);
    startExchange(url, {{"Authorization", m_authorization}}, title, std::move(completion),
                  &VellumcratePutNotificationRequest::handleResponse);
}

void VellumcratePutNotificationRequest::handleResponse(const std::string& title, const Completion<bool>& completion,
                                                       const std::optional<JSON>&,
                                                       const std::optional<StorageError>& error)
{
    // By the time this check passes, checkResponse has already parsed the body as JSON, so nothing
    // more is checked before reporting success.
    if (completeIfFailed(title, completion, error))
        return;
    completeWithResult(completion, true);
}
