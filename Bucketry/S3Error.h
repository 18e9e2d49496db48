// The framework's one error value: a code text (an S3 code such as "AccessDenied",
// or one of the framework's own below), a message, and the resource and request ID
// an S3 error document names. Branch on `code` against the named constants, never
// on the message. A plain value; any thread.
#pragma once

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

class S3Error {
public:
    // The S3 codes that callers single out.
    enum class Code { InvalidAccessKeyId, SignatureDoesNotMatch, AccessDenied, QuotaExceeded };
    static std::string_view rawValue(Code code);
    // Exact, case-sensitive; any other text gives none.
    static std::optional<Code> codeFromRawValue(std::string_view text);

    // The framework's own codes. "InvalidXML" (an answer that does not read) and
    // "InvalidXml" (a document without the expected fields) are different texts.
    static constexpr std::string_view CODE_CANCELED = "Canceled";
    static constexpr std::string_view CODE_INVALID_XML = "InvalidXml";
    static constexpr std::string_view CODE_INVALID_XML_RESPONSE = "InvalidXML";
    static constexpr std::string_view CODE_NOT_IMPLEMENT = "NotImplement";
    static constexpr std::string_view CODE_INVALID_RESPONSE = "InvalidResponse";
    static constexpr std::string_view CODE_NETWORK_ERROR = "NetworkError";
    static constexpr std::string_view CODE_HTTP_ERROR = "HTTPError";
    static constexpr std::string_view CODE_FILE_OPEN_ERROR = "FileOpenError";
    static constexpr std::string_view CODE_FILE_CREATION_ERROR = "FileCreationError";
    // S3's own code for an argument it cannot use; the framework gives it to inputs
    // it refuses before sending anything.
    static constexpr std::string_view CODE_INVALID_ARGUMENT = "InvalidArgument";

    // The platform's error code of a cancelled URL task.
    static constexpr long URL_ERROR_CANCELLED = -999;

    std::string code;
    std::string message;
    std::string resource;
    std::string requestId;
    // The platform's code of a transport failure (platform/UrlSession.h), so that a
    // time-out, an unknown host or a refused connection can be told apart; absent
    // for everything else.
    std::optional<long> platformCode;

    S3Error() = default;
    S3Error(std::string_view code, std::string_view message);
    S3Error(std::string_view code, std::string_view message, std::string_view resource, std::string_view requestId);

    // "S3 Error code:<code> message:<message>"
    std::string description() const;
    bool isCanceled() const { return code == CODE_CANCELED; }

    static S3Error canceled();
    static S3Error invalidXml();
    static S3Error notImplement();
    static S3Error invalidResponse();
    static S3Error fileOpenError();
    static S3Error fileCreationError();
    static S3Error invalidArgument(std::string_view message);

    // From a platform (transport) error: its numeric code (kept as `platformCode`) and
    // readable description. -999, whatever the domain, is a cancellation.
    static S3Error from(long errorCode, std::string_view localizedDescription);
    // From a parsed S3 error document (the document or any node of it): "/Error"
    // with "Code" and "RequestId" required, "Message" and "Resource" optional.
    // Anything else gives the "InvalidXml" error.
    static S3Error from(const pugi::xml_node& xml);

    bool operator==(const S3Error&) const = default;
};
