/*
 * Deletes many keys with one POST to the bucket's ?delete subresource. makeBody() writes the XML
 * list of keys, judge() turns the answer into at most one error, and parse() reads the server's
 * DeleteResult report. judge() runs in the exchange's callback and stores a report that names
 * failures under m_resultMutex, so deleteResult() can be read from another thread. The completion
 * is then posted to the main queue.
 */
#include "Bucketry/S3DeleteMultipleRequest.h"

#include <utility>

#include "Bucketry/S3XML.h"
#include "platform/Dispatch.h"

void S3DeleteMultipleRequest::request(const std::string& bucketName, const std::optional<std::string>& regionName,
                                      const std::vector<std::string>& keys, Completion completion)
{
    const std::string body = makeBody(keys);
    // The signer adds Content-MD5, which S3 requires for this request.
    const S3Headers headers{{"Content-Type", "application/xml"}};
    S3Request::request("POST", regionName, makePathAndQuery(bucketName, "/", {{"delete", std::nullopt}}),
                       S3Bytes(body.begin(), body.end()), headers, nullptr,
                       [self = std::static_pointer_cast<S3DeleteMultipleRequest>(shared_from_this()),
                        completion = std::move(completion)](S3RestResponse response) {
                           // judge() runs before the move to the main queue, so the report is
                           // stored before the completion can ask for it.
                           auto outcome = self->judge(response);
                           platform::DispatchQueue::main()->async(
                               [completion, outcome = std::move(outcome)] { completion(outcome); });
                       });
}

std::optional<S3Error> S3DeleteMultipleRequest::judge(const S3RestResponse& response)
{
    if (auto error = checkResponse(response, false))
        return error;
    pugi::xml_document document;
    // A 2xx answer with no body, or with XML that does not load, counts as invalid XML rather than
    // success.
    if (!response.body || !document.load_buffer(response.body->data(), response.body->size()))
        return S3Error::invalidXml();
    auto report = parse(document);
    if (!report)
        return S3Error::invalidXml();
    // Only per-key failures make an error; a report that lists only deleted keys is success and is
    // not kept.
    if (report->errors.empty())
        return std::nullopt;
    // Only the first failure becomes the error; the others stay readable through deleteResult().
    S3Error error(report->errors.front().code, report->errors.front().messsage);
    std::lock_guard lock(m_resultMutex);
    m_deleteResult = std::move(report);
    return error;
}

std::optional<S3DeleteMultipleRequest::DeleteResult> S3DeleteMultipleRequest::deleteResult() const
{
    std::lock_guard lock(m_resultMutex);
    return m_deleteResult;
}

std::string S3DeleteMultipleRequest::makeBody(const std::vector<std::string>& keys)
{
    std::string body = R"(<?xml version="1.0" encoding="UTF-8"?><Delete>)";
    for (const std::string& key : keys)
        body += "<Object><Key>" + S3XML::escape(key) + "</Key></Object>";
    body += "</Delete>";
    return body;
}

std::optional<S3DeleteMultipleRequest::DeleteResult> S3DeleteMultipleRequest::parse(const pugi::xml_node& document)
{
    try {
        // A missing root DeleteResult element makes singleNode throw, which ends in the catch
        // below.
        const pugi::xml_node report = S3XML::singleNode(document, "/DeleteResult").node();
        DeleteResult result;
        for (const pugi::xpath_node& deleted : report.select_nodes("Deleted"))
            result.deleteds.push_back(S3XML::singleNodeString(deleted.node(), "Key"));
        for (const pugi::xpath_node& error : report.select_nodes("Error")) {
            const pugi::xml_node entry = error.node();
            result.errors.push_back({S3XML::singleNodeString(entry, "Key"), S3XML::singleNodeString(entry, "Code"),
                                     S3XML::singleNodeString(entry, "Message")});
        }
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
