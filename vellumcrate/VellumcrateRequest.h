// The base of every request to the service's JSON API: the request address, the one
// GET exchange in flight, the check of its answer, cancellation, and the delivery of
// completions on the main queue.
//
// Owner: callers hold a request by std::shared_ptr (subclasses are made with
// std::make_shared). A running exchange holds its request through the Rest's
// completion until the answer has been handled, so a request whose caller let go
// still completes.
//
// Threads: requests are made and started, and cancel() is called, on the main thread.
// The answer check and the answer handlers run on the URL session's delegate queue.
// Completions always run later on the main queue, never inside a start or a cancel.
// m_mutex is the only lock and guards m_rest; no completion or handler runs under it.
#pragma once

#include <QByteArray>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/Constants.h"
#include "lib/JSON.h"
#include "lib/Logger.h"
#include "lib/Mutex.h"
#include "lib/Rest.h"
#include "platform/Dispatch.h"
#include "storage/StorageError.h"

class VellumcrateRequest : public std::enable_shared_from_this<VellumcrateRequest> {
public:
    // The service's common error body.
    struct ErrorResponse {
        struct Error {
            std::string code;
            std::string msg_en;
            std::string msg_jp;

            bool operator==(const Error&) const = default;
        };

        std::vector<Error> errors;
        std::optional<std::string> debug_code;
        std::optional<std::string> debug_func_name;

        bool operator==(const ErrorResponse&) const = default;
    };

    // The logged-in user (VellumcrateUser.h) and the initialization texts
    // (VellumcrateInitialization.h).
    struct User;
    struct Initialization;
    // The answer of the session keep-alive (VellumcratePutSessionRequest.h).
    struct PutSession;
    // One page of a room's notifications (VellumcrateGetNotificationRequest.h).
    struct Notification;

    using Parameters = std::map<std::string, std::string>;
    using Headers = std::map<std::string, std::string>;
    // Gets exactly one of the two.
    using ResponseHandler = std::function<void(const std::optional<JSON>&, const std::optional<StorageError>&)>;
    template <class Result>
    using Completion = std::function<void(std::optional<Result>, std::optional<StorageError>)>;
    using ErrorCompletion = std::function<void(std::optional<StorageError>)>;

    static constexpr const char* LOG = LOG_VELLUMCRATE_API;
    static constexpr const char* ERROR_CODE_FAILED_INVALID_ACCOUNT = "4003";
    static constexpr const char* ERROR_CODE_FAILED_INVALID_PASSWORD = "4005";
    static constexpr const char* ERROR_CODE_FAILED_AUTHENTIATION = "4007";

    // The API base address when the setting gives none.
    static constexpr const char* DEFAULT_API_BASE = "https://api.vellumcrate.com/v1";

    virtual ~VellumcrateRequest() = default;
    VellumcrateRequest(const VellumcrateRequest&) = delete;
    VellumcrateRequest& operator=(const VellumcrateRequest&) = delete;

    // Ends the exchange in flight early; its answer then arrives as networkError through
    // the usual path. Without an exchange in flight it does nothing.
    virtual void cancel();

    // The base address, `path` as it stands, then each pair as "key=value" after "?"
    // and "&", keys and values percent-encoded (all but the unreserved characters of
    // RFC 3986). An empty map adds no "?".
    static std::string makeURL(const std::string& path, const Parameters& parameters);
    // The setting "vellumcrateapiurl" when it is a service address (https, or http on
    // this machine), else the built-in one; a refused setting writes a warning line.
    static std::string apiBaseAddress();
    // Never fails: an unreadable body gives one "0000" entry describing the failure.
    static ErrorResponse parseErrorResponse(const QByteArray& body);
    // The user record of a login answer (the object that holds "user"); throws the
    // first JSON::Error met, reading the buckets first, then the user's members.
    static User parseUser(const JSON& answer);
    // The error an error body stands for.
    static StorageError errorOf(const ErrorResponse& response);
    // The invalid-response text in the interface language.
    static std::string invalidResponseMessage();
    static StorageError invalidResponseError();

protected:
    VellumcrateRequest() = default;

    // Starts a GET of `url` with `headers` and no body; its answer goes through
    // checkResponse to `handler`, on the delegate queue. Replaces any earlier exchange.
    void startExchange(const std::string& url, const Headers& headers, ResponseHandler handler);
    // The same, with an answer handler of the request class bound to the request's title
    // and its caller's completion.
    template <class Self, class CompletionType>
    void startExchange(const std::string& url, const Headers& headers, const std::string& title,
                       CompletionType completion,
                       void (Self::*handler)(const std::string&, const CompletionType&, const std::optional<JSON>&,
                                             const std::optional<StorageError>&))
    {
        // The exchange holds the request until the handler has run.
        auto* self = static_cast<Self*>(this);
        startExchange(url, headers,
                      [self, title, handler, completion = std::move(completion)](
                          const std::optional<JSON>& json, const std::optional<StorageError>& error) {
                          (self->*handler)(title, completion, json, error);
                      });
    }
    // Ends the exchange and calls the handler once, after the lock is released.
    void checkResponse(const RestResponse& response, const ResponseHandler& handler);

    template <class Result>
    static void completeWithResult(Completion<Result> completion, Result result)
    {
        platform::DispatchQueue::main()->async(
            [completion = std::move(completion), result = std::move(result)]() mutable {
                completion(std::move(result), std::nullopt);
            });
    }
    // The delivery of a completion that takes only an error (none on success).
    static void completeWithResult(ErrorCompletion completion, std::optional<StorageError> error);
    // Writes the ":error response (" debug line and posts completion(none, error).
    template <class Result>
    static void completeWithError(Completion<Result> completion, StorageError error)
    {
        logErrorResponse(error);
        platform::DispatchQueue::main()->async(
            [completion = std::move(completion), error = std::move(error)]() { completion(std::nullopt, error); });
    }
    // The failure line of the title; with an error, completeWithError too. True when the
    // error ended the request.
    template <class Result>
    static bool completeIfFailed(const std::string& title, const Completion<Result>& completion,
                                 const std::optional<StorageError>& error)
    {
        logServiceRequestFailure(title, error);
        if (!error)
            return false;
        completeWithError(completion, *error);
        return true;
    }
    static void logErrorResponse(const StorageError& error);
    // LOG + ":" + text.
    static void log(const std::string& text, Logger::LogLevel level);
    // The start line of a request (information); answers the text, the request's title.
    static std::string logServiceRequest(const std::string& text);
    // The failure line of a request (error), " -> failed:" and the error; nothing without one.
    static void logServiceRequestFailure(const std::string& title, const std::optional<StorageError>& error);

    Mutex m_mutex;
    std::shared_ptr<Rest> m_rest;  // guarded by m_mutex; the exchange in flight
};
