// The root of every operation object of the framework. It owns the account settings,
// runs one HTTP exchange at a time through an `S3Rest`, answers progress and cancel
// for the caller, judges every answer by one rule (`checkResponse`) and builds the
// request path and query (`makePathAndQuery`). `S3EmptyRequest` runs nothing: it is
// what an operation returns when it fails before its first exchange.
//
// An operation subclass keeps one shape: check inputs, build, exchange,
// checkResponse, parse, complete. For example:
//
//     class S3GetObjectACLRequest : public S3Request {
//     public:
//         using S3Request::S3Request;
//         using Completion = std::function<void(std::optional<S3ACL>, std::optional<S3Error>)>;
//
//         void request(const std::string& bucket, const std::optional<std::string>& region,
//                      const std::string& remotePath, Completion completion)
//         {
//             if (!isObjectPath(remotePath)) {                            // check inputs: fail
//                 return failBeforeSending([completion] {                 //   through the completion,
//                     completion(std::nullopt, S3Error::invalidArgument("No object path."));
//                 });                                                     //   never on this thread
//             }
//             const S3PathAndQuery path = makePathAndQuery(bucket, remotePath, {{"acl", std::nullopt}});
//             S3Request::request("GET", region, path, std::nullopt, {}, nullptr,     // build, exchange
//                                [completion](S3RestResponse response) {
//                 if (auto error = checkResponse(response, true))         // one rule for every answer
//                     return completion(std::nullopt, std::move(error));
//                 auto [acl, error] = parse(*response.body);              // static: bytes -> record
//                 completion(std::move(acl), std::move(error));           // exactly once per path
//             });
//         }
//     };
//
// A subclass that declares its own `request` hides this one: call it as
// `S3Request::request`. An operation that needs several exchanges starts the next one
// from the completion of the previous one. The completion runs on the exchange's
// delegate queue, never on the caller's thread; `S3` and `S3Bucket` move public
// completions to the main queue.
//
// Owner: always held by std::shared_ptr (make it with std::make_shared); a running
// exchange keeps its request alive until the completion has run, so a caller may
// drop the object it was given. Threads: `request` on any thread; `cancel` and
// `progress` from any thread. `m_mutex` guards `m_rest` and `m_completed` and is
// never held while a completion runs; lock order: this lock, then the exchange's.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Bucketry/S3DownloadStream.h"
#include "Bucketry/S3Error.h"
#include "Bucketry/S3Info.h"
#include "Bucketry/S3Progress.h"
#include "Bucketry/S3Rest.h"
#include "Bucketry/S3Types.h"

// Query entries: an entry without a value is written as its key alone ("?delete").
using S3Query = std::map<std::string, std::optional<std::string>>;

class S3Request : public std::enable_shared_from_this<S3Request> {
public:
    explicit S3Request(S3Info s3Info);
    virtual ~S3Request();
    S3Request(const S3Request&) = delete;
    S3Request& operator=(const S3Request&) = delete;

    // Cancels the running exchange, which then completes with the "Canceled" error.
    // Without a running exchange nothing happens.
    virtual void cancel();
    // Absent before the first exchange; 100 once the last exchange has completed
    // (also after a failure or a cancel); else the running exchange's percent.
    virtual std::optional<S3Progress> progress() const;

    // The one rule that turns an answer into success (absent) or an error. With
    // `expectXml`, a 2xx answer must carry a readable XML document.
    static std::optional<S3Error> checkResponse(const S3RestResponse& response, bool expectXml);

    // "/" + bucket + objectPath, with the query beside it. The object path comes with
    // its own leading "/" (or is empty for bucket-level operations); nothing is
    // encoded here, the exchange encodes when it writes the URL.
    static S3PathAndQuery makePathAndQuery(std::string_view bucketName, std::string_view objectPath,
                                           const S3Query& query = {});

    const S3Info& s3Info() const { return m_s3Info; }

    // Remote paths as the operations take them: a folder's is "/" and its prefix ("/"
    // alone for the top), an object's is "/" and a key that is not empty.
    static bool isFolderPath(std::string_view path) { return path.starts_with('/'); }
    static bool isObjectPath(std::string_view path) { return path.size() > 1 && path.front() == '/'; }

protected:
    // An operation refused before its first exchange: `block` calls the completion on
    // a global queue, never on the caller's thread, and nothing is sent.
    static void failBeforeSending(std::function<void()> block);

    // Starts one exchange and keeps it as the running one. `downloadStream` absent:
    // the answer lands in memory and arrives as the response's body. Must be called
    // on an object owned by a std::shared_ptr.
    std::shared_ptr<S3Rest> request(std::string_view httpMethod, const std::optional<std::string>& regionName,
                                    const S3PathAndQuery& pathAndQuery, std::optional<S3Bytes> body,
                                    const S3Headers& headers, std::shared_ptr<S3DownloadStream> downloadStream,
                                    std::function<void(S3RestResponse)> completion);
    // The same on an exchange the operation made itself (a subclass that watches the answer).
    std::shared_ptr<S3Rest> request(std::shared_ptr<S3Rest> rest, std::string_view httpMethod,
                                    const std::optional<std::string>& regionName, const S3PathAndQuery& pathAndQuery,
                                    std::optional<S3Bytes> body, const S3Headers& headers,
                                    std::shared_ptr<S3DownloadStream> downloadStream,
                                    std::function<void(S3RestResponse)> completion);

    // `request` in two steps, for an operation that must decide under its own lock
    // whether to start: `prepareExchange` builds and signs an exchange (hashing its body, so
    // call it without locks), `startExchange` stores it as the running one and starts it.
    std::shared_ptr<S3Rest> prepareExchange(std::string_view httpMethod, const std::optional<std::string>& regionName,
                                    const S3PathAndQuery& pathAndQuery, std::optional<S3Bytes> body,
                                    const S3Headers& headers, std::shared_ptr<S3DownloadStream> downloadStream);
    std::shared_ptr<S3Rest> startExchange(std::shared_ptr<S3Rest> prepared, std::function<void(S3RestResponse)> completion);

private:
    const S3Info m_s3Info;
    mutable std::mutex m_mutex;  // guards the fields below
    std::shared_ptr<S3Rest> m_rest;
    bool m_completed = false;
};

// A request that runs nothing: cancel does nothing, progress stays absent.
class S3EmptyRequest : public S3Request {
public:
    using S3Request::S3Request;
};
