// Logs an account in to the service and delivers the user record. A user ID with "@"
// is a personal login (GET "/auth/get_access_key.json"); any other is an access key
// (GET "/share/auth.json"), whose answer either asks for the agreement, which opens in
// the browser and ends the login with `nothing`, or names a one-time login address that
// a second GET fetches.
//
// Owner: the account, one request per login; made with std::make_shared.
// Threads: execute() and cancel() on the main thread; the answer handlers on the URL
// session's delegate queue; the page opener and the completion on the main queue.
#pragma once

#include <functional>
#include <string>

#include "vellumcrate/VellumcrateRequest.h"
#include "vellumcrate/VellumcrateUser.h"

class VellumcrateLoginRequest : public VellumcrateRequest {
public:
    // Shows a page in the user's browser; main thread.
    using PageOpener = std::function<void(const std::string& url)>;

    VellumcrateLoginRequest(std::string accountID, bool forInternal);

    // Called once per request; the completion gets the record, or an error (`nothing`
    // once the agreement page was opened).
    void execute(const std::string& userID, const std::string& password, Completion<User> completion);

    // The opener of agreement pages; nullptr restores the desktop's browser.
    static void setPageOpener(PageOpener opener);
    // The key as the log may show it: its first half (in characters) and "*".
    static std::string maskedKey(const std::string& key);
    // `text` with every occurrence of the key, and every query value that decodes to it,
    // masked.
    static std::string maskKey(const std::string& text, const std::string& key);

private:
    using Handler = void (VellumcrateLoginRequest::*)(const std::string&, const Completion<User>&,
                                                       const std::optional<JSON>&, const std::optional<StorageError>&);

    void authenticate(const std::string& accessKey, const std::string& secretKey, Completion<User> completion);
    // The request line shows "*" for the secret of the pair.
    void start(const std::string& title, const std::string& path, const Parameters& parameters,
               const std::string& secretKey, Handler handler, Completion<User> completion);
    void startHandled(const std::string& url, const std::string& title, Handler handler, Completion<User> completion);
    void handleUserResponse(const std::string& title, const Completion<User>& completion,
                            const std::optional<JSON>& json, const std::optional<StorageError>& error);
    void handleAccessKeyResponse(const std::string& title, const Completion<User>& completion,
                                 const std::optional<JSON>& json, const std::optional<StorageError>& error);
    // Hands a present error to the completion (with its debug line); true when it did.
    static bool completeIfError(const std::optional<StorageError>& error, const Completion<User>& completion);
    void failInvalidResponse(const std::string& title, const Completion<User>& completion);

    const std::string m_accountID;  // for the log only
    const bool m_forInternal;       // no user waits: the agreement page never opens
};
