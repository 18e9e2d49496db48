/*
 * Provides the shared machinery for the service's JSON requests. makeURL joins the configured base
 * address and the percent-encoded pairs. startExchange records the one Rest exchange in flight and
 * routes its answer through checkResponse, which sorts the answer into a parsed JSON body or a
 * StorageError for the subclass handler. parseErrorResponse and errorOf map an error body to a
 * StorageError code. m_rest is touched both by start and cancel and by the answer, so each access
 * takes m_mutex.
 */
#include "vellumcrate/VellumcrateRequest.h"

#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/StorageItemUtil.h"
#include "vellumcrate/VellumcrateAddress.h"

namespace {

constexpr const char* JSON_CONTENT_TYPE = "application/json";

// The comparisons use unsigned bytes, so every byte of a multi-byte UTF-8 sequence (0x80 and up)
// falls outside this set and gets encoded.
bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Every byte of the UTF-8 text but the unreserved characters as "%" and two upper-case
// hexadecimal digits.
std::string percentEncode(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const unsigned char c : text) {
        if (isUnreserved(c)) {
            encoded += static_cast<char>(c);
        } else {
            // Example: a space (0x20) gives "%20", and "é", bytes C3 A9 in UTF-8, gives "%C3%A9";
            // c >> 4 picks the high digit and c & 15 the low one.
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        }
    }
    return encoded;
}

// A case-sensitive prefix test: a charset after the type passes, another case does not.
bool isJsonContentType(const std::optional<std::string>& contentType)
{
    // A missing header fails the test; rfind at position 0 matches only at the very start.
    return contentType && contentType->rfind(JSON_CONTENT_TYPE, 0) == 0;
}

// Used when an error body cannot be read, so errorOf still finds one entry; the code "0000"
// matches none of the login or session codes, so the result is networkError.
VellumcrateRequest::ErrorResponse substituteErrorResponse(const std::string& description)
{
    VellumcrateRequest::ErrorResponse response;
    response.errors.push_back(
        {"0000", "invalid error response(" + description + ").", "無効なエラー応答(" + description + ")"});
    response.debug_code = "0";
    response.debug_func_name = "internal";
    return response;
}

// Only the string read is caught here, so a debug value that is not a string becomes none instead
// of failing the whole error body.
std::optional<std::string> optionalString(const JSON& value)
{
    try {
        return value.string();
    } catch (const JSON::Error&) {
        return std::nullopt;
    }
}

}  // namespace

void VellumcrateRequest::cancel()
{
    // The lock keeps this from racing checkResponse taking m_rest. Once the answer has been
    // handled, m_rest is empty and the call does nothing.
    AutoSync lock(m_mutex);
    if (m_rest && m_rest->session())
        m_rest->session()->invalidateAndCancel();
}

std::string VellumcrateRequest::apiBaseAddress()
{
    // The setting is read on every call, so a changed setting applies from the next request on.
    const auto setting = standardUserDefaults().string(DEFAULTS_KEY_VELLUMCRATEAPIURL);
    if (!setting)
        return DEFAULT_API_BASE;
    if (VellumcrateAddress::isServiceAddress(*setting))
        return *setting;
    log(std::string("ignored ") + DEFAULTS_KEY_VELLUMCRATEAPIURL + " \"" + *setting +
            "\": neither https nor http on this machine",
        Logger::LogLevel::warning);
    return DEFAULT_API_BASE;
}

std::string VellumcrateRequest::makeURL(const std::string& path, const Parameters& parameters)
{
    // "id" and "pw" are encoded like every other pair: a user ID "a+b@x" or a password
    // holding "&" or "#" would otherwise reach the service changed or break the address.
    std::string url = apiBaseAddress() + path;
    // The first pair gets "?" and each later pair "&". For example, room "a b" and act "x" give
    // "?act=x&room=a%20b", with keys in map order.
    char separator = '?';
    for (const auto& [key, value] : parameters) {
        url += separator;
        url += percentEncode(key) + "=" + percentEncode(value);
        separator = '&';
    }
    return url;
}

void VellumcrateRequest::startExchange(const std::string& url, const Headers& headers, ResponseHandler handler)
{
    auto rest = std::make_shared<Rest>();
    // shared_from_this requires that a std::shared_ptr already owns the request, which
    // std::make_shared provides.
    auto self = shared_from_this();
    AutoSync lock(m_mutex);
    // Any earlier exchange is dropped from m_rest here, so a later cancel() reaches only this one.
    m_rest = rest;
    // Rest never answers inside request(), so the lock is free again by then.
    rest->request("GET", url, headers, std::nullopt,
                  [self, handler = std::move(handler)](const RestResponse& response) {
                      self->checkResponse(response, handler);
                  });
}

void VellumcrateRequest::checkResponse(const RestResponse& response, const ResponseHandler& handler)
{
    // This runs inside the Rest's own completion: keep it alive until the end.
    std::shared_ptr<Rest> finished;
    {
        AutoSync lock(m_mutex);
        // Moving m_rest out under the lock clears the exchange in flight, so a cancel() after this
        // point does nothing. The local copy lives until the function returns.
        finished = std::move(m_rest);
        m_rest.reset();
    }

    auto fail = [&handler](StorageError::Code code, std::string message) {
        handler(std::nullopt, StorageError(code, std::move(message)));
    };

    // The checks run in this order: transport error, non-2xx status, missing body, wrong content
    // type, unparsable JSON. The first one that matches ends with a single handler call.
    if (response.error) {
        fail(StorageError::Code::networkError, response.error->description);
        return;
    }
    // The status is checked only when present. For example, 404 with a JSON body is read as a
    // service error body, while 404 with any other type gives "HTTP error (status=404).".
    if (response.httpStatus && (*response.httpStatus < 200 || *response.httpStatus > 299)) {
        if (isJsonContentType(response.contentType) && response.body) {
            handler(std::nullopt, errorOf(parseErrorResponse(*response.body)));
            return;
        }
        fail(StorageError::Code::networkError, "HTTP error (status=" + std::to_string(*response.httpStatus) + ").");
        return;
    }
    if (!response.body) {
        fail(StorageError::Code::networkError, "HTTP error (no response body).");
        return;
    }
    // Even a 2xx answer must declare JSON; a missing header shows as "NULL" in the message.
    if (!isJsonContentType(response.contentType)) {
        fail(StorageError::Code::networkError,
             "HTTP error (invalid content type" + response.contentType.value_or("NULL") + ").");
        return;
    }
    std::optional<JSON> json;
    try {
        json.emplace(*response.body);
    } catch (const JSON::Error&) {
        fail(StorageError::Code::networkError, invalidResponseMessage());
        return;
    }
    handler(json, std::nullopt);
}

VellumcrateRequest::ErrorResponse VellumcrateRequest::parseErrorResponse(const QByteArray& body)
{
    try {
        const JSON json(body);
        ErrorResponse response;
        // Each entry needs all three string members; if any fails, the whole body gives the single
        // "0000" entry instead.
        for (const JSON& element : json.member("errors"))
            response.errors.push_back({element["code"].string(), element["msg_en"].string(), element["msg_jp"].string()});
        response.debug_code = optionalString(json.member("debug_code"));
        response.debug_func_name = optionalString(json.member("debug_func_name"));
        return response;
    } catch (const JSON::Error& error) {
        return substituteErrorResponse(error.localizedDescription());
    }
}

StorageError VellumcrateRequest::errorOf(const ErrorResponse& response)
{
    // An empty errors list gives networkError with an empty message.
    if (response.errors.empty())
        return StorageError(StorageError::Code::networkError, "");
    const auto& first = response.errors.front();
    // Only the first entry decides the code. For example, "4007" gives invalidSession, "4003" or
    // "4005" give loginFailed, and any other code, say "5001", gives networkError with "5001: "
    // followed by its msg_jp.
    if (first.code == ERROR_CODE_FAILED_AUTHENTIATION)
        return StorageError(StorageError::Code::invalidSession, "api code = " + first.code);
    if (first.code == ERROR_CODE_FAILED_INVALID_ACCOUNT || first.code == ERROR_CODE_FAILED_INVALID_PASSWORD)
        return StorageError(StorageError::Code::loginFailed, "api code = " + first.code);
    return StorageError(StorageError::Code::networkError, first.code + ": " + first.msg_jp);
}

std::string VellumcrateRequest::invalidResponseMessage()
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(),
                                          StringID::errorMessageNetworkErrorInvalidResponse);
}

StorageError VellumcrateRequest::invalidResponseError()
{
    return StorageError(StorageError::Code::networkError, invalidResponseMessage());
}

void VellumcrateRequest::completeWithResult(ErrorCompletion completion, std::optional<StorageError> error)
{
    // The completion is posted even when the caller is already on the main queue, so it never runs
    // inside the caller's own call.
    platform::DispatchQueue::main()->async(
        [completion = std::move(completion), error = std::move(error)]() { completion(error); });
}

void VellumcrateRequest::logErrorResponse(const StorageError& error)
{
    log("error response (" + error.description() + ").", Logger::LogLevel::debug);
}

void VellumcrateRequest::log(const std::string& text, Logger::LogLevel level)
{
    applicationLog(std::string(LOG) + ":" + text, level);
}

std::string VellumcrateRequest::logServiceRequest(const std::string& text)
{
    return StorageItemUtil::logServiceRequest(LOG, text);
}

void VellumcrateRequest::logServiceRequestFailure(const std::string& title, const std::optional<StorageError>& error)
{
    StorageItemUtil::logServiceRequestFailure(LOG, title, error);
}
