#include "support/S3TestServer.h"

#include "support/HttpCall.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr long CONTROL_TIMEOUT_SECONDS = 30;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

const char* actionName(S3Fault::Action action)
{
    switch (action) {
    case S3Fault::Action::error: return "error";
    case S3Fault::Action::error200: return "error200";
    case S3Fault::Action::respond: return "respond";
    case S3Fault::Action::dropDate: return "dropDate";
    case S3Fault::Action::stall: return "stall";
    case S3Fault::Action::stallRequest: return "stallRequest";
    case S3Fault::Action::errorUnread: return "errorUnread";
    case S3Fault::Action::cut: return "cut";
    }
    return "";
}

S3Fault faultFor(const std::string& method, const std::string& pathPattern, int nth, S3Fault::Action action)
{
    S3Fault fault;
    fault.method = method;
    fault.pathPattern = pathPattern;
    fault.nth = nth;
    fault.action = action;
    return fault;
}

// Parses a control answer; a body that is not JSON fails the test and gives null.
nlohmann::json parseJson(const std::string& body)
{
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        ADD_FAILURE() << "s3server: control answer is not JSON: " << body;
        return nullptr;
    }
    return json;
}

}  // namespace

std::optional<std::string> S3LogRecord::header(const std::string& name) const
{
    const auto it = headers.find(lower(name));
    if (it == headers.end())
        return std::nullopt;
    return it->second;
}

S3TestServer::~S3TestServer()
{
    stop();
}

bool S3TestServer::start()
{
    return m_peer.startNode("s3server.js");
}

void S3TestServer::stop()
{
    m_peer.stop();
}

std::string S3TestServer::endpoint() const
{
    return "localhost:" + std::to_string(port());
}

std::string S3TestServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port());
}

std::string S3TestServer::accessKeyId()
{
    return "S3RVER";
}

std::string S3TestServer::secretAccessKey()
{
    return "S3RVER";
}

std::string S3TestServer::uniqueBucketName(const std::string& stem)
{
    static std::atomic<unsigned> counter{0};
    return lower(stem) + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

S3TestServer::Answer S3TestServer::control(const std::string& method, const std::string& route,
                                           const std::vector<std::pair<std::string, std::string>>& query,
                                           const std::string& body)
{
    const HttpAnswer answer = httpCall(method, baseUrl() + "/__control/" + route, query, body, CONTROL_TIMEOUT_SECONDS);
    return {answer.status, answer.body};
}

bool S3TestServer::controlOk(const std::string& method, const std::string& route,
                             const std::vector<std::pair<std::string, std::string>>& query,
                             const std::string& body)
{
    const Answer answer = control(method, route, query, body);
    if (answer.status == 200)
        return true;
    ADD_FAILURE() << "s3server: " << method << " " << route << " failed (" << answer.status << "): " << answer.body;
    return false;
}

bool S3TestServer::createBucket(const std::string& name)
{
    return controlOk("PUT", "bucket", {{"name", name}});
}

bool S3TestServer::putObject(const std::string& bucket, const std::string& key, const std::string& data,
                             const std::string& contentType)
{
    std::vector<std::pair<std::string, std::string>> query{{"bucket", bucket}, {"key", key}};
    if (!contentType.empty())
        query.emplace_back("contentType", contentType);
    return controlOk("PUT", "object", query, data);
}

bool S3TestServer::putObjects(const std::string& bucket,
                              const std::vector<std::pair<std::string, std::string>>& keysAndData)
{
    auto objects = nlohmann::json::array();
    for (const auto& [key, data] : keysAndData)
        objects.push_back({{"key", key}, {"data", data}});
    return controlOk("POST", "objects", {{"bucket", bucket}}, objects.dump());
}

bool S3TestServer::putObjectModified(const std::string& bucket, const std::string& key, const std::string& data,
                                     std::int64_t modified)
{
    const auto objects = nlohmann::json::array({{{"key", key}, {"data", data}, {"modified", modified}}});
    return controlOk("POST", "objects", {{"bucket", bucket}}, objects.dump());
}

bool S3TestServer::setPageSize(int size)
{
    return controlOk("PUT", "pagesize", {{"size", std::to_string(size)}});
}

bool S3TestServer::setBucketRegion(const std::string& bucket, const std::string& region)
{
    return controlOk("PUT", "region", {{"bucket", bucket}, {"region", region}});
}

nlohmann::json S3TestServer::controlList(const std::string& route)
{
    const Answer answer = control("GET", route);
    if (answer.status != 200) {
        ADD_FAILURE() << "s3server: GET " << route << " failed (" << answer.status << "): " << answer.body;
        return nlohmann::json::array();
    }
    auto json = parseJson(answer.body);
    return json.is_array() ? json : nlohmann::json::array();
}

int S3TestServer::addFault(const S3Fault& fault)
{
    nlohmann::json rule{{"nth", fault.nth}, {"times", fault.times}, {"action", actionName(fault.action)}};
    if (!fault.method.empty())
        rule["method"] = fault.method;
    if (!fault.pathPattern.empty())
        rule["path"] = fault.pathPattern;
    if (!fault.queryPattern.empty())
        rule["query"] = fault.queryPattern;
    if (fault.status != 0)
        rule["status"] = fault.status;
    if (!fault.code.empty())
        rule["code"] = fault.code;
    if (!fault.message.empty())
        rule["message"] = fault.message;
    if (!fault.contentType.empty())
        rule["contentType"] = fault.contentType;
    if (fault.action == S3Fault::Action::respond)
        rule["body"] = fault.body;
    if (fault.action == S3Fault::Action::stall || fault.action == S3Fault::Action::cut)
        rule["after"] = fault.after;

    const Answer answer = control("POST", "faults", {}, rule.dump());
    if (answer.status != 200) {
        ADD_FAILURE() << "s3server: fault refused (" << answer.status << "): " << answer.body;
        return 0;
    }
    const auto json = parseJson(answer.body);
    return json.is_object() ? json.value("id", 0) : 0;
}

int S3TestServer::failNth(const std::string& method, const std::string& pathPattern, int nth, int status,
                          const std::string& code, const std::string& message)
{
    S3Fault fault = faultFor(method, pathPattern, nth, S3Fault::Action::error);
    fault.status = status;
    fault.code = code;
    fault.message = message;
    return addFault(fault);
}

int S3TestServer::errorBodyOn200(const std::string& method, const std::string& pathPattern, int nth,
                                 const std::string& code)
{
    S3Fault fault = faultFor(method, pathPattern, nth, S3Fault::Action::error200);
    fault.code = code;
    return addFault(fault);
}

int S3TestServer::respondNth(const std::string& method, const std::string& pathPattern, int nth, int status,
                             const std::string& contentType, const std::string& body)
{
    S3Fault fault = faultFor(method, pathPattern, nth, S3Fault::Action::respond);
    fault.status = status;
    fault.contentType = contentType;
    fault.body = body;
    return addFault(fault);
}

int S3TestServer::dropDate(const std::string& method, const std::string& pathPattern, int nth)
{
    return addFault(faultFor(method, pathPattern, nth, S3Fault::Action::dropDate));
}

int S3TestServer::stall(const std::string& method, const std::string& pathPattern, int nth, long long after)
{
    S3Fault fault = faultFor(method, pathPattern, nth, S3Fault::Action::stall);
    fault.after = after;
    return addFault(fault);
}

int S3TestServer::cut(const std::string& method, const std::string& pathPattern, int nth, long long after)
{
    S3Fault fault = faultFor(method, pathPattern, nth, S3Fault::Action::cut);
    fault.after = after;
    return addFault(fault);
}

int S3TestServer::stallRequest(const std::string& method, const std::string& pathPattern, int nth)
{
    return addFault(faultFor(method, pathPattern, nth, S3Fault::Action::stallRequest));
}

bool S3TestServer::releaseStalls()
{
    return controlOk("POST", "release");
}

bool S3TestServer::clearFaults()
{
    return controlOk("DELETE", "faults");
}

std::vector<S3LogRecord> S3TestServer::requestLog()
{
    std::vector<S3LogRecord> records;
    for (const auto& item : controlList("log")) {
        S3LogRecord record;
        record.seq = item.value("seq", 0);
        record.requestId = item.value("requestId", "");
        record.method = item.value("method", "");
        record.host = item.value("host", "");
        record.clientPort = item.value("clientPort", 0);
        record.path = item.value("path", "");
        record.query = item.value("query", "");
        if (item.contains("headers") && item["headers"].is_object()) {
            for (const auto& [name, value] : item["headers"].items())
                record.headers[name] = value.is_string() ? value.get<std::string>() : value.dump();
        }
        record.bodySize = item.value("bodySize", std::uint64_t{0});
        record.bodySha256 = item.value("bodySha256", "");
        if (item.contains("bodyText") && item["bodyText"].is_string())
            record.bodyText = item["bodyText"].get<std::string>();
        record.status = item.value("status", 0);
        record.fault = item.value("fault", 0);
        records.push_back(std::move(record));
    }
    return records;
}

bool S3TestServer::clearLog()
{
    return controlOk("DELETE", "log");
}

std::vector<S3Abort> S3TestServer::aborts()
{
    std::vector<S3Abort> result;
    for (const auto& item : controlList("aborts"))
        result.push_back({item.value("bucket", ""), item.value("key", ""), item.value("uploadId", "")});
    return result;
}

bool S3TestServer::reset()
{
    return controlOk("POST", "reset");
}

std::unique_ptr<S3TestServer> S3ServerTest::s_server;

void S3ServerTest::SetUpTestSuite()
{
    s_server = std::make_unique<S3TestServer>();
    ASSERT_TRUE(s_server->start()) << "the test S3 server did not start";
}

void S3ServerTest::TearDownTestSuite()
{
    s_server.reset();
}

void S3ServerTest::SetUp()
{
    ASSERT_TRUE(s_server && s_server->isRunning()) << "the test S3 server is not running";
    ASSERT_TRUE(s_server->reset());
    bucket = S3TestServer::uniqueBucketName();
    ASSERT_TRUE(s_server->createBucket(bucket));
}

}  // namespace testsupport
