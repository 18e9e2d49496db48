#include "support/VellumcrateFake.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/HttpCall.h"

namespace testsupport {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

const char* actionName(VellumcrateScript::Action action)
{
    switch (action) {
    case VellumcrateScript::Action::respond: return "respond";
    case VellumcrateScript::Action::hold: return "hold";
    case VellumcrateScript::Action::close: return "close";
    }
    return "";
}

std::vector<std::pair<std::string, std::string>> pairs(const nlohmann::json& list)
{
    std::vector<std::pair<std::string, std::string>> result;
    if (!list.is_array())
        return result;
    for (const auto& item : list) {
        if (item.is_array() && item.size() == 2 && item[0].is_string() && item[1].is_string())
            result.emplace_back(item[0].get<std::string>(), item[1].get<std::string>());
    }
    return result;
}

VellumcrateScript scriptFor(const std::string& pathPattern, VellumcrateScript::Action action, int nth, int times)
{
    VellumcrateScript rule;
    rule.pathPattern = pathPattern;
    rule.action = action;
    rule.nth = nth;
    rule.times = times;
    return rule;
}

}  // namespace

std::optional<std::string> VellumcrateLogRecord::header(const std::string& name) const
{
    for (const auto& [field, value] : headers) {
        if (equalsIgnoringCase(field, name))
            return value;
    }
    return std::nullopt;
}

std::map<std::string, std::string> VellumcrateLogRecord::paramMap() const
{
    std::map<std::string, std::string> map;
    for (const auto& [name, value] : params)
        map[name] = value;
    return map;
}

VellumcrateFake::~VellumcrateFake()
{
    stop();
}

bool VellumcrateFake::start()
{
    return m_peer.startNode("vellumcrate-fake.js");
}

bool VellumcrateFake::startWithOwnPages(const std::string& latestVersion)
{
    return m_peer.startNode("vellumcrate-fake.js", {"--own-pages", latestVersion});
}

void VellumcrateFake::stop()
{
    m_peer.stop();
}

std::string VellumcrateFake::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port());
}

std::string VellumcrateFake::apiBase() const
{
    return baseUrl() + "/v1";
}

nlohmann::json VellumcrateFake::control(const std::string& method, const std::string& route, const std::string& body,
                                        const std::vector<std::pair<std::string, std::string>>& query)
{
    const HttpAnswer answer = httpCall(method, baseUrl() + "/__control/" + route, query, body);
    if (answer.status != 200) {
        ADD_FAILURE() << "vellumcrate-fake: " << method << " " << route << " failed (" << answer.status
                      << "): " << answer.body;
        return nullptr;
    }
    auto json = nlohmann::json::parse(answer.body, nullptr, false);
    if (json.is_discarded()) {
        ADD_FAILURE() << "vellumcrate-fake: control answer is not JSON: " << answer.body;
        return nullptr;
    }
    return json;
}

std::vector<VellumcrateLogRecord> VellumcrateFake::log(const std::string& method, const std::string& route)
{
    std::vector<VellumcrateLogRecord> records;
    const auto list = control(method, route);
    if (!list.is_array())
        return records;
    for (const auto& item : list) {
        VellumcrateLogRecord record;
        record.seq = item.value("seq", 0);
        record.method = item.value("method", "");
        record.target = item.value("target", "");
        record.path = item.value("path", "");
        record.query = item.value("query", "");
        record.headers = pairs(item.value("headers", nlohmann::json::array()));
        record.params = pairs(item.value("params", nlohmann::json::array()));
        record.status = item.value("status", 0);
        record.script = item.value("script", 0);
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<VellumcrateLogRecord> VellumcrateFake::requestLog()
{
    return log("GET", "log");
}

std::vector<VellumcrateLogRecord> VellumcrateFake::takeLog()
{
    return log("POST", "log/take");
}

bool VellumcrateFake::clearLog()
{
    return control("DELETE", "log").is_object();
}

bool VellumcrateFake::reset()
{
    return control("POST", "reset").is_object();
}

bool VellumcrateFake::setUsers(const nlohmann::json& table)
{
    return control("PUT", "users", table.dump()).is_object();
}

std::vector<nlohmann::json> VellumcrateFake::activities()
{
    const auto list = control("GET", "activities");
    if (!list.is_array())
        return {};
    return std::vector<nlohmann::json>(list.begin(), list.end());
}

bool VellumcrateFake::addNotifies(const std::string& room, const nlohmann::json& events)
{
    return control("POST", "notifies", nlohmann::json{{"room", room}, {"events", events}}.dump()).is_object();
}

bool VellumcrateFake::setSessionSeconds(long long seconds)
{
    return control("PUT", "session", {}, {{"seconds", std::to_string(seconds)}}).is_object();
}

bool VellumcrateFake::emitEvent(const std::string& event, const nlohmann::json& items,
                                const std::optional<std::string>& room)
{
    nlohmann::json spec{{"event", event}, {"items", items}};
    if (room)
        spec["room"] = *room;
    return control("POST", "io/emit", spec.dump()).is_object();
}

int VellumcrateFake::dropTransports()
{
    const auto answer = control("POST", "io/drop");
    return answer.is_object() ? answer.value("dropped", 0) : 0;
}

VellumcrateFake::NotificationState VellumcrateFake::notificationState()
{
    NotificationState state;
    const auto answer = control("GET", "io/state");
    if (!answer.is_object())
        return state;
    state.sockets = answer.value("sockets", -1);
    if (answer.contains("enters") && answer["enters"].is_array())
        state.enters.assign(answer["enters"].begin(), answer["enters"].end());
    return state;
}

int VellumcrateFake::script(const VellumcrateScript& script)
{
    nlohmann::json rule{{"nth", script.nth}, {"times", script.times}, {"action", actionName(script.action)}};
    if (!script.method.empty())
        rule["method"] = script.method;
    if (!script.pathPattern.empty())
        rule["path"] = script.pathPattern;
    if (!script.queryPattern.empty())
        rule["query"] = script.queryPattern;
    if (script.status)
        rule["status"] = *script.status;
    if (script.contentType)
        rule["contentType"] = *script.contentType;
    rule["body"] = script.body;
    const auto answer = control("POST", "script", rule.dump());
    return answer.is_object() ? answer.value("id", 0) : 0;
}

int VellumcrateFake::respond(const std::string& pathPattern, int status, const std::optional<std::string>& contentType,
                             const std::string& body, int nth, int times)
{
    VellumcrateScript rule = scriptFor(pathPattern, VellumcrateScript::Action::respond, nth, times);
    rule.status = status;
    rule.contentType = contentType;
    rule.body = body;
    return script(rule);
}

int VellumcrateFake::hold(const std::string& pathPattern, int nth, int times)
{
    return script(scriptFor(pathPattern, VellumcrateScript::Action::hold, nth, times));
}

int VellumcrateFake::closeConnection(const std::string& pathPattern, int nth, int times)
{
    return script(scriptFor(pathPattern, VellumcrateScript::Action::close, nth, times));
}

int VellumcrateFake::release(int scriptId)
{
    const auto answer = control("POST", "release", {}, {{"id", std::to_string(scriptId)}});
    return answer.is_object() ? answer.value("released", 0) : 0;
}

int VellumcrateFake::held()
{
    const auto answer = control("GET", "held");
    return answer.is_object() ? answer.value("held", -1) : -1;
}

bool VellumcrateFake::waitForHeld(int count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (held() >= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline || !isRunning())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace testsupport
