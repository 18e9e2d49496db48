// The S3 server every S3 test talks to: tests/peers/s3server.js (s3rver behind a stricter
// middleware), started on 127.0.0.1 port 0 and stopped with this object, plus one blocking
// call per control request of the server.
//
// What the server checks beyond s3rver: version 4 and version 2 signatures of every request
// (SignatureDoesNotMatch), a raw path in S3's canonical encoding (byte by byte: "%65" for "e"
// or "%2F" for "/" is SignatureDoesNotMatch), the x-amz-content-sha256 and Content-MD5 digests
// (BadDigest), unsigned requests (only public reads pass), multipart upload ids, part order,
// part ETags and sizes; what it adds: RequestId in every error document, abort of multipart
// uploads (204, recorded), S3's ETag of a joined multipart object ("<md5 of part md5s>-<n>"),
// object ACLs, bucket regions for GET ?location (a create request naming "us-east-1" is
// refused, as on Amazon S3), a correct listing (UTF-8 key order, prefixes counted against
// max-keys) and the S3 namespace. s3rver resolves "/../" in keys, so such keys can only be
// checked in requestLog().
//
// Usage: one server per test suite or per test; a fresh bucket per test
// (uniqueBucketName() and createBucket(), or the fixture S3ServerTest below). Credentials are
// accessKeyId()/secretAccessKey(). Control calls return false (or an empty result) when the
// server refused them and report the reason as a test failure.
//
// Fault rules (addFault and its shorthands): a rule matches by method (empty: any) and by
// ECMAScript regular expressions over the raw path and the raw query (empty: any); it counts
// the matching requests from its creation, before any check, and fires on match number nth
// up to nth + times - 1 (times 0: every match from nth on). The oldest firing rule acts.
//
// Threads: every call blocks the calling thread; one object may be used from one thread at
// a time, except that control calls may run while another thread waits on a stalled request.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "support/PeerProcess.h"

namespace testsupport {

// One request as the server received it.
struct S3LogRecord {
    int seq = 0;
    std::string requestId;
    std::string method;
    std::string host;                            // the Host header as sent
    int clientPort = 0;                          // the client's TCP port: one per connection
    std::string path;                            // raw, as sent: "%2F" and "/../" survive here
    std::string query;                           // raw, without the "?"
    std::map<std::string, std::string> headers;  // lower-case names; repeats joined with ","
    std::uint64_t bodySize = 0;
    std::string bodySha256;                      // lower-case hex
    std::optional<std::string> bodyText;         // bodies up to 64 KiB that are UTF-8
    int status = 0;                              // 0 while unanswered (or stalled before answering)
    int fault = 0;                               // the id of the fault rule that fired, or 0

    // The header's value, or nullopt when it was not sent; the name in any letter case.
    std::optional<std::string> header(const std::string& name) const;
};

struct S3Abort {
    std::string bucket;
    std::string key;
    std::string uploadId;
};

struct S3Fault {
    enum class Action { error, error200, respond, dropDate, stall, stallRequest, errorUnread, cut };

    std::string method;        // "PUT"; empty: any
    std::string pathPattern;   // regex over the raw path, e.g. "^/bucket/key$"; empty: any
    std::string queryPattern;  // regex over the raw query, e.g. "uploadId="; empty: any
    int nth = 1;
    int times = 1;             // 0: every match from nth on
    Action action = Action::error;
    // errorUnread answers like error before reading the request body, then closes the
    // connection; cut is stall that closes the connection instead of holding it.
    int status = 0;            // error, errorUnread: default 500; respond: default 200
    std::string code;          // error, error200, errorUnread: default "InternalError"
    std::string message;       // error, error200, errorUnread
    std::string contentType;   // respond; error, error200, errorUnread (default "application/xml")
    std::string body;          // respond
    long long after = 0;       // stall, cut: body bytes sent first; -1 sends nothing at all
};

class S3TestServer {
public:
    S3TestServer() = default;
    ~S3TestServer();
    S3TestServer(const S3TestServer&) = delete;
    S3TestServer& operator=(const S3TestServer&) = delete;

    bool start();
    void stop();
    bool isRunning() const { return m_peer.isRunning(); }

    int port() const { return m_peer.port(); }
    // "localhost:<port>": the endpoint an account is set up with.
    std::string endpoint() const;
    // "http://127.0.0.1:<port>": for requests made by hand.
    std::string baseUrl() const;
    static std::string accessKeyId();
    static std::string secretAccessKey();
    // A valid bucket name not used before in this process: "<stem>-<pid>-<n>".
    static std::string uniqueBucketName(const std::string& stem = "test");

    // Fixtures, written straight into the store (no signing needed).
    bool createBucket(const std::string& name);
    bool putObject(const std::string& bucket, const std::string& key, const std::string& data,
                   const std::string& contentType = {});
    // Many objects in one call (thousands take a moment, not one call each).
    bool putObjects(const std::string& bucket, const std::vector<std::pair<std::string, std::string>>& keysAndData);
    // An object modified at that time (seconds since 1970), as its listing says.
    bool putObjectModified(const std::string& bucket, const std::string& key, const std::string& data,
                           std::int64_t modified);

    // Caps every listing page at `size` entries; 0 removes the cap.
    bool setPageSize(int size);
    // What GET ?location answers for the bucket; empty stands for us-east-1.
    bool setBucketRegion(const std::string& bucket, const std::string& region);

    // Fault rules; each answers the rule's id, 0 when refused.
    int addFault(const S3Fault& fault);
    // The nth matching request gets `status` with an S3 error document of `code`.
    int failNth(const std::string& method, const std::string& pathPattern, int nth, int status,
                const std::string& code, const std::string& message = {});
    // The nth matching request gets 200 with an S3 error document of `code`.
    int errorBodyOn200(const std::string& method, const std::string& pathPattern, int nth,
                       const std::string& code);
    // The nth matching request gets `status`, `contentType` and `body` verbatim.
    int respondNth(const std::string& method, const std::string& pathPattern, int nth, int status,
                   const std::string& contentType, const std::string& body);
    // The nth matching request is carried out and answered without a Date header.
    int dropDate(const std::string& method, const std::string& pathPattern, int nth = 1);
    // The nth matching request is carried out; its answer stops after `after` body bytes.
    int stall(const std::string& method, const std::string& pathPattern, int nth = 1,
              long long after = 0);
    // The nth matching request is carried out; its answer is cut off after `after` body bytes.
    int cut(const std::string& method, const std::string& pathPattern, int nth = 1, long long after = 0);
    // The nth matching request's body is never read and it is never answered.
    int stallRequest(const std::string& method, const std::string& pathPattern, int nth = 1);
    // Sends the rest of every answer a stall rule holds (head included for after -1); the
    // connections stay open. Rules stay.
    bool releaseStalls();
    // Removes every rule and closes every stalled connection.
    bool clearFaults();

    std::vector<S3LogRecord> requestLog();
    bool clearLog();
    // Multipart uploads aborted so far, oldest first.
    std::vector<S3Abort> aborts();
    // Faults, log, aborts, page size and regions back to the start; stored data stays.
    bool reset();

private:
    struct Answer {
        long status = 0;
        std::string body;
    };
    Answer control(const std::string& method, const std::string& route,
                   const std::vector<std::pair<std::string, std::string>>& query = {},
                   const std::string& body = {});
    bool controlOk(const std::string& method, const std::string& route,
                   const std::vector<std::pair<std::string, std::string>>& query = {},
                   const std::string& body = {});
    // A control answer that is a JSON array; empty (and the test failed) otherwise.
    nlohmann::json controlList(const std::string& route);

    PeerProcess m_peer;
};

// A test suite sharing one server; every test gets a fresh bucket and a server whose faults,
// log, aborts, page size and regions are back at the start.
class S3ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static S3TestServer& server() { return *s_server; }
    std::string bucket;

private:
    static std::unique_ptr<S3TestServer> s_server;
};

}  // namespace testsupport
