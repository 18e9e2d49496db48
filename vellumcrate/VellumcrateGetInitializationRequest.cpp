/*
 * Sends the initialization request with the running short version as "ver" and no extra headers. A
 * successful answer becomes an Initialization record; an unreadable one becomes an
 * invalid-response error.
 */
#include "vellumcrate/VellumcrateGetInitializationRequest.h"

#include "lib/BundleVersion.h"

void VellumcrateGetInitializationRequest::execute(Completion<Initialization> completion)
{
    const std::string version = BundleVersion::shortVersion();
    const std::string url = makeURL("/initialization/get.json", {{"ver", version}});
    const std::string title = logServiceRequest("download quillmere initialize info " + version);
    log("request " + url, Logger::LogLevel::debug);
    startExchange(url, {}, title, std::move(completion),
                  &VellumcrateGetInitializationRequest::parseInitialization);
}

void VellumcrateGetInitializationRequest::parseInitialization(const std::string& title,
                                                              const Completion<Initialization>& completion,
                                                              const std::optional<JSON>& json,
                                                              const std::optional<StorageError>& error)
{
    // On an error, completeIfFailed takes care of the completion and its true ends this handler;
    // past it the JSON is taken as present.
    if (completeIfFailed(title, completion, error))
        return;
    Initialization record;
    try {
        record = Initialization::parse(*json);
    } catch (const JSON::Error&) {
        // Any missing or mistyped text fails the whole answer, so no partial record reaches the
        // completion.
        completeWithError(completion, invalidResponseError());
        return;
    }
    log(record.description(), Logger::LogLevel::debug);
    completeWithResult(completion, std::move(record));
}
