// What the framework's tests against the test S3 server share: the account settings
// that reach it, Amazon host names pointed at it, and a slot that a completion fills
// on its delegate queue while the test thread waits by bounded polling, and a plain
// GET to read back what an operation stored, and a sink that records what it gets.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Bucketry/S3Info.h"
#include "Bucketry/S3Request.h"
#include "Bucketry/S3Rest.h"
#include "support/LoopbackAmazonHosts.h"
#include "support/S3TestServer.h"
#include "support/TestSupport.h"

namespace s3test {

// Plain HTTP to the server on loopback with its keys. `compatible` false makes an
// Amazon S3 account whose requests with a region go to the Amazon host names
// (see LoopbackAmazonHosts).
inline S3Info accountFor(const testsupport::S3TestServer& server, bool compatible = true,
                         const std::string& regionName = "us-east-1")
{
    S3Info info;
    info.isCompatible = compatible;
    info.accessKeyID = testsupport::S3TestServer::accessKeyId();
    info.secretAccessKey = testsupport::S3TestServer::secretAccessKey();
    info.useSecure = false;
    info.endPoint = "localhost";
    info.port = server.port();
    info.regionName = regionName;
    return info;
}

using testsupport::LoopbackAmazonHosts;

// One completion's result. Records how often and on which thread it came.
template <class T>
class Completed {
public:
    void set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
        m_thread = std::this_thread::get_id();
        ++m_calls;
    }
    bool done() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls > 0;
    }
    // Waits (bounded) for the completion; false when it did not come.
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const
    {
        return testsupport::pumpUntil([this] { return done(); }, timeout);
    }
    T value() const
    {
        std::lock_guard lock(m_mutex);
        return *m_value;
    }
    int calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::thread::id thread() const
    {
        std::lock_guard lock(m_mutex);
        return m_thread;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<T> m_value;
    std::thread::id m_thread;
    int m_calls = 0;
};

// A GET of one object, to read back what an upload stored.
class GetObject : public S3Request {
public:
    using S3Request::S3Request;
    void get(const std::string& bucket, const std::string& key, Completed<S3RestResponse>& done)
    {
        S3Request::request("GET", std::nullopt, makePathAndQuery(bucket, "/" + key), std::nullopt, {}, nullptr,
                           [&done](S3RestResponse response) { done.set(std::move(response)); });
    }
};

// The object's body as the server has it, or none when it has no such object.
inline std::optional<std::string> storedObject(const testsupport::S3TestServer& server, const std::string& bucket,
                                               const std::string& key)
{
    Completed<S3RestResponse> done;
    std::make_shared<GetObject>(accountFor(server))->get(bucket, key, done);
    EXPECT_TRUE(done.wait());
    const S3RestResponse response = done.value();
    if (response.httpStatus != 200 || !response.body)
        return std::nullopt;
    return std::string(response.body->begin(), response.body->end());
}

// Keeps every chunk; refuses from the moment `refuse` is set (keeping that chunk too).
class RecordingSink : public S3DownloadStream {
public:
    explicit RecordingSink(bool refuse = false) : m_refuse(refuse) {}
    bool write(S3ByteView data) override
    {
        std::lock_guard lock(m_mutex);
        m_data.append(reinterpret_cast<const char*>(data.data()), data.size());
        ++m_writes;
        return !m_refuse;
    }
    std::string data() const
    {
        std::lock_guard lock(m_mutex);
        return m_data;
    }
    int writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_data;
    int m_writes = 0;
    const bool m_refuse;
};

}  // namespace s3test
