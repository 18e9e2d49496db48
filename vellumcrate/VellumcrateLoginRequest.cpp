/*
 * Logs a user in against the service and hands the caller a User or an error. An ID with "@" is
 * sent with its password to fetch an access key. Any other ID is taken as an access key with its
 * secret; the answer either asks for the agreement page or names a login address, which is then
 * called for the user. Request logs mask the password, the secret and the login key. A
 * process-wide opener can replace the desktop browser for the agreement page.
 */
#include "vellumcrate/VellumcrateLoginRequest.h"

#include <QDesktopServices>
#include <QUrl>

#include <mutex>

#include "vellumcrate/TextCharacters.h"
#include "vellumcrate/VellumcrateAddress.h"

namespace {

constexpr const char* TEXT_GET_ACCESS_KEY = " get access key ";
constexpr const char* TEXT_AUTH = " auth ";
constexpr const char* TEXT_THEN_GET_ACCESS_KEY = " -> get access key";

std::mutex s_openerLock;
VellumcrateLoginRequest::PageOpener s_opener;  // guarded by s_openerLock; none: the browser

void openPage(const std::string& url)
{
    // Copies the opener under the lock and calls it outside, so an opener that itself calls
    // setPageOpener does not deadlock.
    VellumcrateLoginRequest::PageOpener opener;
    {
        std::lock_guard lock(s_openerLock);
        opener = s_opener;
    }
    if (opener)
        opener(url);
    else
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

// The text of the member, none when it is absent or no text.
std::optional<std::string> stringMember(const JSON& json, const char* key)
{
    try {
        // An absent member and a non-text value both end in JSON::Error here, so the caller cannot
        // tell them apart.
        return json.member(key).string();
    } catch (const JSON::Error&) {
        return std::nullopt;
    }
}

// A missing member carries its error and so is neither.
bool isStringOrNull(const JSON& value)
{
    try {
        value.stringValue();
        return true;
    } catch (const JSON::Error&) {
        return false;
    }
}

}  // namespace

VellumcrateLoginRequest::VellumcrateLoginRequest(std::string accountID, bool forInternal)
    : m_accountID(std::move(accountID)), m_forInternal(forInternal)
{
}

void VellumcrateLoginRequest::setPageOpener(PageOpener opener)
{
    std::lock_guard lock(s_openerLock);
    s_opener = std::move(opener);
}

// Example: "abcdef" has six characters and gives "abc*"; "abc" gives "a*", and a one-character key
// gives just "*".
std::string VellumcrateLoginRequest::maskedKey(const std::string& key)
{
    // Half the characters, rounded down, never a byte or a surrogate cut in two.
    return TextCharacters::leading(key, TextCharacters::count(key) / 2) + "*";
}

std::string VellumcrateLoginRequest::maskKey(const std::string& text, const std::string& key)
{
    // An empty key would match at every position, so the text passes unchanged.
    if (key.empty())
        return text;
    const std::string masked = maskedKey(key);
    std::string result;
    // First pass: every literal occurrence of the key, left to right and without overlap, becomes
    // the masked form.
    for (size_t position = 0;;) {
        const size_t found = text.find(key, position);
        if (found == std::string::npos) {
            result += text.substr(position);
            break;
        }
        result += text.substr(position, found - position) + masked;
        position = found + key.size();
    }
    // The key may travel percent-encoded as a query value.
    const size_t query = result.find('?');
    if (query == std::string::npos)
        return result;
    // Second pass: only the query, between '?' and '#' or the end, is split at '&' and rebuilt;
    // the part before it and the fragment are copied as they are.
    std::string rebuilt = result.substr(0, query + 1);
    size_t start = query + 1;
    const size_t fragment = result.find('#', start);
    const size_t end = fragment == std::string::npos ? result.size() : fragment;
    // With <=, a query that is empty or ends in '&' still takes one last empty pair; the loop ends
    // once start passes end.
    while (start <= end) {
        size_t stop = result.find('&', start);
        if (stop == std::string::npos || stop > end)
            stop = end;
        const std::string pair = result.substr(start, stop - start);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            const std::string value = pair.substr(equals + 1);
            QByteArray plus = QByteArray::fromStdString(value);
            plus.replace('+', ' ');
            // A value matches when it decodes to the key, either directly or with '+' read as a
            // space: for the key "a b", both "a%20b" and "a+b" become the name, "=" and the mask.
            if (QByteArray::fromPercentEncoding(QByteArray::fromStdString(value)).toStdString() == key ||
                QByteArray::fromPercentEncoding(plus).toStdString() == key) {
                rebuilt += pair.substr(0, equals + 1) + masked;
            } else {
                rebuilt += pair;
            }
        } else {
            rebuilt += pair;
        }
        if (stop < end)
            rebuilt += '&';
        start = stop + 1;
    }
    return rebuilt + result.substr(end);
}

void VellumcrateLoginRequest::execute(const std::string& userID, const std::string& password,
                                      Completion<User> completion)
{
    // Without '@', the ID and password are an access key and a secret key and go to
    // "/share/auth.json"; with '@', they go to "/auth/get_access_key.json".
    if (userID.find('@') == std::string::npos) {
        authenticate(userID, password, std::move(completion));
        return;
    }
    start(m_accountID + TEXT_GET_ACCESS_KEY + userID, "/auth/get_access_key.json", {{"id", userID}, {"pw", password}},
          "pw", &VellumcrateLoginRequest::handleUserResponse, std::move(completion));
}

void VellumcrateLoginRequest::authenticate(const std::string& accessKey, const std::string& secretKey,
                                           Completion<User> completion)
{
    start(m_accountID + TEXT_AUTH + accessKey, "/share/auth.json", {{"akey", accessKey}, {"skey", secretKey}}, "skey",
          &VellumcrateLoginRequest::handleAccessKeyResponse, std::move(completion));
}

void VellumcrateLoginRequest::start(const std::string& title, const std::string& path, const Parameters& parameters,
                                    const std::string& secretKey, Handler handler, Completion<User> completion)
{
    logServiceRequest(title);
    Parameters shown = parameters;
    // Only the logged copy has the secret parameter replaced with "*"; the URL actually sent
    // carries it unchanged.
    shown[secretKey] = "*";
    log("request " + makeURL(path, shown) + " ...", Logger::LogLevel::debug);
    startHandled(makeURL(path, parameters), title, handler, std::move(completion));
}

void VellumcrateLoginRequest::startHandled(const std::string& url, const std::string& title, Handler handler,
                                           Completion<User> completion)
{
    startExchange(url, {}, title, std::move(completion), handler);
}

bool VellumcrateLoginRequest::completeIfError(const std::optional<StorageError>& error,
                                              const Completion<User>& completion)
{
    if (!error)
        return false;
    logErrorResponse(*error);
    // The completion is posted rather than called, so it runs later on the main queue even when
    // the error is known at once.
    platform::DispatchQueue::main()->async([completion, error = *error]() { completion(std::nullopt, error); });
    return true;
}

void VellumcrateLoginRequest::failInvalidResponse(const std::string& title, const Completion<User>& completion)
{
    const StorageError error = invalidResponseError();
    logServiceRequestFailure(title, error);
    completeIfError(error, completion);
}

void VellumcrateLoginRequest::handleUserResponse(const std::string& title, const Completion<User>& completion,
                                                 const std::optional<JSON>& json,
                                                 const std::optional<StorageError>& error)
{
    logServiceRequestFailure(title, error);
    if (completeIfError(error, completion))
        return;
    User user;
    try {
        user = parseUser(*json);
    } catch (const JSON::Error&) {
        platform::DispatchQueue::main()->async(
            [completion, error = invalidResponseError()]() { completion(std::nullopt, error); });
        return;
    }
    log("response user", Logger::LogLevel::debug);
    log(user.description(), Logger::LogLevel::debug);
    completeWithResult(completion, std::move(user));
}

void VellumcrateLoginRequest::handleAccessKeyResponse(const std::string& title, const Completion<User>& completion,
                                                      const std::optional<JSON>& json,
                                                      const std::optional<StorageError>& error)
{
    logServiceRequestFailure(title, error);
    if (completeIfError(error, completion))
        return;

    // "akey" as a text or null asks for the agreement; absent or anything else is a login answer.
    if (isStringOrNull(json->member("akey"))) {
        // An agreement answer must also carry "url" as text; without it the answer is invalid.
        const auto url = stringMember(*json, "url");
        if (!url) {
            failInvalidResponse(title, completion);
            return;
        }
        log(title + " -> needs agreement", Logger::LogLevel::information);
        if (m_forInternal) {
            // For internal use the page is never opened, and the caller gets a canceled error.
            completeIfError(StorageError(StorageError::Code::canceled, ""), completion);
            return;
        }
        // Only a web page: a file: or custom-scheme address would start a local handler.
        if (!VellumcrateAddress::isWebPage(*url)) {
            failInvalidResponse(title, completion);
            return;
        }
        // The page opens on the main thread before the completion is posted.
        platform::DispatchQueue::main()->async([url = *url, completion]() {
            openPage(url);
            // After the page opens, the completion gets an error with code nothing and no User.
            completeIfError(StorageError(StorageError::Code::nothing, ""), completion);
        });
        return;
    }

    // Each member is read only when the one before it exists; any one missing leaves loginUrl
    // empty and makes the answer invalid.
    const auto loginKey = stringMember(*json, "login_key");
    const auto loginUri = loginKey ? stringMember(*json, "login_uri") : std::nullopt;
    const auto loginUrl = loginUri ? stringMember(*json, "login_url") : std::nullopt;
    if (!loginUrl) {
        failInvalidResponse(title, completion);
        return;
    }
    log("response login_url", Logger::LogLevel::debug);
    log(maskKey(*loginUrl, *loginKey), Logger::LogLevel::debug);
    log("request " + maskKey(*loginUri, *loginKey) + "?key=" + maskedKey(*loginKey) + " ...", Logger::LogLevel::debug);
    // The addresses are logged before the check below, so a refused one still appears, masked, in
    // the debug log.
    const std::string nextTitle = title + TEXT_THEN_GET_ACCESS_KEY;
    log(nextTitle, Logger::LogLevel::information);
    // Its answer carries the token and the S3 secret: only over https, or to this machine.
    if (!VellumcrateAddress::isServiceAddress(*loginUrl)) {
        failInvalidResponse(title, completion);
        return;
    }
    // The follow-up answer is read as a user, as in the "@" login; the completion is copied
    // because this handler holds it only by reference.
    startHandled(*loginUrl, nextTitle, &VellumcrateLoginRequest::handleUserResponse, completion);
}
