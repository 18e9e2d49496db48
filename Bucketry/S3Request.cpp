/*
 * Each request builds and signs a fresh S3Rest, stores it under m_mutex as the running exchange,
 * and wraps its completion. The wrapper clears the stored exchange and marks it completed before
 * the operation's own completion runs. progress and cancel act on that stored exchange.
 * checkResponse turns any answer into success or an S3Error, parsing the server's XML error
 * document when one came.
 */
#include "Bucketry/S3Request.h"

#include <pugixml.hpp>
#include <sstream>
#include <utility>

#include "Bucketry/S3Logger.h"
#include "platform/Dispatch.h"

namespace {

bool readXml(pugi::xml_document& document, const std::optional<S3Bytes>& body)
{
    // Returns false both for a missing body and for bytes that pugixml cannot load.
    return body && document.load_buffer(body->data(), body->size());
}

// The media type, before any parameters, without blanks and in lower case: servers
// send "application/xml; charset=utf-8" and "text/xml" for error documents too.
bool isXmlMediaType(const std::optional<std::string>& contentType)
{
    if (!contentType)
        return false;
    std::string_view type(*contentType);
    type = type.substr(0, type.find(';'));
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!type.empty() && blank(type.front()))
        type.remove_prefix(1);
    while (!type.empty() && blank(type.back()))
        type.remove_suffix(1);
    std::string lower(type);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "application/xml" || lower == "text/xml";
}

S3Error unreadableAnswer(int status)
{
    // Used whenever a body that should be XML does not load, for 2xx and error answers alike.
    return {S3Error::CODE_INVALID_XML_RESPONSE, "HTTP error status:" + std::to_string(status) + " invalid response xml"};
}

}  // namespace

S3Request::S3Request(S3Info s3Info) : m_s3Info(std::move(s3Info)) {}

S3Request::~S3Request() = default;

std::shared_ptr<S3Rest> S3Request::request(std::string_view httpMethod, const std::optional<std::string>& regionName,
                                           const S3PathAndQuery& pathAndQuery, std::optional<S3Bytes> body,
                                           const S3Headers& headers, std::shared_ptr<S3DownloadStream> downloadStream,
                                           std::function<void(S3RestResponse)> completion)
{
    return request(std::make_shared<S3Rest>(m_s3Info), httpMethod, regionName, pathAndQuery, std::move(body), headers,
                   std::move(downloadStream), std::move(completion));
}

std::shared_ptr<S3Rest> S3Request::request(std::shared_ptr<S3Rest> rest, std::string_view httpMethod,
                                           const std::optional<std::string>& regionName,
                                           const S3PathAndQuery& pathAndQuery, std::optional<S3Bytes> body,
                                           const S3Headers& headers, std::shared_ptr<S3DownloadStream> downloadStream,
                                           std::function<void(S3RestResponse)> completion)
{
    // Signed (the body hashed) without the lock, so that progress() and cancel() from
    // the main thread never wait for it.
    rest->prepare(httpMethod, regionName, pathAndQuery, std::move(body), headers, std::move(downloadStream));
    return startExchange(std::move(rest), std::move(completion));
}

std::shared_ptr<S3Rest> S3Request::prepareExchange(std::string_view httpMethod, const std::optional<std::string>& regionName,
                                           const S3PathAndQuery& pathAndQuery, std::optional<S3Bytes> body,
                                           const S3Headers& headers, std::shared_ptr<S3DownloadStream> downloadStream)
{
    auto rest = std::make_shared<S3Rest>(m_s3Info);
    rest->prepare(httpMethod, regionName, pathAndQuery, std::move(body), headers, std::move(downloadStream));
    return rest;
}

std::shared_ptr<S3Rest> S3Request::startExchange(std::shared_ptr<S3Rest> rest, std::function<void(S3RestResponse)> completion)
{
    // The exchange keeps this request alive until its completion has run.
    auto wrapper = [self = shared_from_this(), exchange = rest.get(),
                    completion = std::move(completion)](S3RestResponse response) {
        {
            std::lock_guard lock(self->m_mutex);
            // An answer from an exchange that is no longer the stored one leaves the stored
            // exchange and the completed flag alone.
            if (self->m_rest.get() == exchange) {
                self->m_rest.reset();
                self->m_completed = true;
            }
        }
        // The lock is released first because std::mutex is not recursive. A completion that starts
        // the next exchange takes the lock again in startExchange.
        completion(std::move(response));
    };

    // Held while the exchange is stored and started; it never calls back
    // synchronously, so a cancel that waits here finds it stored.
    std::lock_guard lock(m_mutex);
    m_rest = rest;
    // Cleared so that progress reports this exchange's percent instead of the 100 left by the
    // previous exchange.
    m_completed = false;
    rest->start(std::move(wrapper));
    return rest;
}

void S3Request::failBeforeSending(std::function<void()> block)
{
    // The block always runs asynchronously, so the completion never runs on the caller's thread,
    // even for input refused at once.
    platform::DispatchQueue::global()->async(std::move(block));
}

void S3Request::cancel()
{
    std::lock_guard lock(m_mutex);
    // Between exchanges m_rest is empty, so the cancel is dropped.
    if (m_rest)
        m_rest->cancel();
}

std::optional<S3Progress> S3Request::progress() const
{
    std::lock_guard lock(m_mutex);
    // m_completed is set at the same moment m_rest is cleared. It must be checked first, or a
    // finished request would report no progress at all.
    if (m_completed)
        return S3Progress{100.0};
    if (!m_rest)
        return std::nullopt;
    return S3Progress{m_rest->progressPercent()};
}

std::optional<S3Error> S3Request::checkResponse(const S3RestResponse& response, bool expectXml)
{
    // Transport failures come first and keep their own code. An answer without a status becomes a
    // generic HTTP error.
    if (response.error)
        return S3Error::from(response.error->code, response.error->description);
    if (!response.httpStatus)
        return S3Error(S3Error::CODE_HTTP_ERROR, "Unknown HTTP error");

    const int status = *response.httpStatus;
    // For example, 204 without expectXml succeeds without the body being read. 200 with expectXml
    // and an empty or broken body gives the invalid-XML error with its status.
    if (status >= 200 && status <= 299) {
        if (!expectXml)
            return std::nullopt;
        pugi::xml_document document;
        if (!readXml(document, response.body))
            return unreadableAnswer(status);
        return std::nullopt;
    }

    // A non-2xx answer is read as an S3 error document only when its media type is XML and a body
    // came. For example, 403 with text/html gives "HTTP error status:403".
    if (isXmlMediaType(response.contentType) && response.body) {
        pugi::xml_document document;
        if (!readXml(document, response.body))
            return unreadableAnswer(status);
        std::ostringstream text;
        // The error document is logged unformatted at debug level before it is turned into an
        // S3Error.
        document.save(text, "", pugi::format_raw);
        S3Logger::debug(text.str());
        return S3Error::from(document);
    }
    return S3Error(S3Error::CODE_HTTP_ERROR, "HTTP error status:" + std::to_string(status));
}

S3PathAndQuery S3Request::makePathAndQuery(std::string_view bucketName, std::string_view objectPath,
                                           const S3Query& query)
{
    S3PathAndQuery result;
    result.path = "/";
    result.path += bucketName;
    result.path += objectPath;
    // For example, bucket "b", object path "/k" and query {"acl": none} give path "/b/k" and one
    // query item "acl" with an empty value, flagged as having none. The std::map puts the items in
    // key order.
    for (const auto& [key, value] : query)
        result.queryItems.push_back({key, value.value_or(""), !value.has_value()});
    return result;
}
