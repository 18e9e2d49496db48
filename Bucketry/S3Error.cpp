/*
 * Turns S3 error documents, transport failures and the framework's own failures into S3Error
 * values. A fixed four-entry table maps the Code enum to its S3 text in both directions. The named
 * factories each pair one framework code with a fixed message. The two from() overloads read
 * either a platform error code or a parsed XML document.
 */
#include "Bucketry/S3Error.h"

#include <array>
#include <utility>

#include "Bucketry/S3XML.h"

namespace {

constexpr std::array<std::pair<S3Error::Code, std::string_view>, 4> CODE_TEXTS{{
    {S3Error::Code::InvalidAccessKeyId, "InvalidAccessKeyId"},
    {S3Error::Code::SignatureDoesNotMatch, "SignatureDoesNotMatch"},
    {S3Error::Code::AccessDenied, "AccessDenied"},
    {S3Error::Code::QuotaExceeded, "QuotaExceeded"},
}};

}  // namespace

std::string_view S3Error::rawValue(Code code)
{
    // A linear search of the table; a Code value outside it gives an empty view.
    for (const auto& [value, text] : CODE_TEXTS)
        if (value == code)
            return text;
    return {};
}

std::optional<S3Error::Code> S3Error::codeFromRawValue(std::string_view text)
{
    for (const auto& [value, raw] : CODE_TEXTS)
        if (raw == text)
            return value;
    return std::nullopt;
}

// Copies the views into owned strings, so the caller's text need not outlive the error.
S3Error::S3Error(std::string_view code, std::string_view message) : code(code), message(message) {}

S3Error::S3Error(std::string_view code, std::string_view message, std::string_view resource, std::string_view requestId)
    : code(code), message(message), resource(resource), requestId(requestId)
{
}

std::string S3Error::description() const
{
    return "S3 Error code:" + code + " message:" + message;
}

S3Error S3Error::canceled() { return {CODE_CANCELED, "Canceled."}; }
S3Error S3Error::invalidXml() { return {CODE_INVALID_XML, "Invalid XML."}; }
S3Error S3Error::notImplement() { return {CODE_NOT_IMPLEMENT, "Not Implementation."}; }
S3Error S3Error::invalidResponse() { return {CODE_INVALID_RESPONSE, "Invalid response."}; }
S3Error S3Error::fileOpenError() { return {CODE_FILE_OPEN_ERROR, "File Open Error."}; }
S3Error S3Error::fileCreationError() { return {CODE_FILE_CREATION_ERROR, "File Creation Error."}; }
S3Error S3Error::invalidArgument(std::string_view message) { return {CODE_INVALID_ARGUMENT, message}; }

S3Error S3Error::from(long errorCode, std::string_view localizedDescription)
{
    // The cancellation message here is "Canceled" without the period that canceled() uses;
    // isCanceled compares only the code, so both count as cancelled.
    S3Error error = errorCode == URL_ERROR_CANCELLED ? S3Error(CODE_CANCELED, "Canceled")
                                                     : S3Error(CODE_NETWORK_ERROR, localizedDescription);
    // Kept for cancellations too: from(-999, "x") has code "Canceled" and platformCode -999.
    error.platformCode = errorCode;
    return error;
}

S3Error S3Error::from(const pugi::xml_node& xml)
{
    try {
        // An absolute path, so the search starts at the document root whatever node was passed in.
        const pugi::xpath_node error = xml.select_node("/Error");
        if (!error)
            return invalidXml();
        // Looks up a child of Error by name and reads its text; an absent child gives none, so a
        // missing field is told apart from an empty one.
        const auto field = [&](const char* name) -> std::optional<std::string> {
            const pugi::xpath_node node = error.node().select_node(name);
            if (!node)
                return std::nullopt;
            return S3XML::stringValue(node);
        };
        const auto code = field("Code");
        const auto message = field("Message");
        const auto resource = field("Resource");
        const auto requestId = field("RequestId");
        // Only Code and RequestId decide validity; a missing Message or Resource becomes an empty
        // string.
        if (!code || !requestId)
            return invalidXml();
        return {*code, message.value_or(""), resource.value_or(""), *requestId};
    } catch (const std::exception&) {
        // Any exception while selecting or reading the fields also ends as InvalidXml rather than
        // reaching the caller.
        return invalidXml();
    }
}
