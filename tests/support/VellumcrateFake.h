// The maker's service as the tests' peer: tests/peers/vellumcrate-fake.js, started on
// 127.0.0.1 port 0 and stopped with this object, plus one blocking call per control call.
//
// Script rules (script() and its shorthands) match by method (empty: any) and by ECMAScript
// regular expressions over the raw path and the raw query (empty: any); a rule counts the
// matching requests from its creation and acts on match number nth up to nth + times - 1
// (times 0: every match from nth on). The oldest firing rule acts.
//
// Threads: every call blocks the calling thread; control calls may run while another
// thread waits for a held answer.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "support/PeerProcess.h"

namespace testsupport {

// One API request as the fake received it.
struct VellumcrateLogRecord {
    int seq = 0;
    std::string method;
    std::string target;  // the raw request target, exactly as received
    std::string path;    // raw
    std::string query;   // raw, without "?"
    std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
    std::vector<std::pair<std::string, std::string>> params;   // decoded ("+" is a space), in order
    int status = 0;      // 0 while unanswered
    int script = 0;      // the id of the rule that acted, or 0

    // The first field of that name, in any letter case; nullopt when it was not sent.
    std::optional<std::string> header(const std::string& name) const;
    // The decoded query as a map (a repeated name keeps its last value).
    std::map<std::string, std::string> paramMap() const;
};

struct VellumcrateScript {
    enum class Action { respond, hold, close };

    std::string method;        // empty: any
    std::string pathPattern;   // regex over the raw path, e.g. "^/v1/auth/put_session\\.json$"
    std::string queryPattern;  // regex over the raw query
    int nth = 1;
    int times = 1;             // 0: every match from nth on
    Action action = Action::respond;
    // respond: default 200; hold: without a status the service answers once released.
    std::optional<int> status;
    std::optional<std::string> contentType;  // none: no Content-Type field
    std::string body;
};

class VellumcrateFake {
public:
    VellumcrateFake() = default;
    ~VellumcrateFake();
    VellumcrateFake(const VellumcrateFake&) = delete;
    VellumcrateFake& operator=(const VellumcrateFake&) = delete;

    bool start();
    // Started with "--own-pages <version>": the initialization answer names the fake's own
    // web pages (baseUrl() + "/pages/en/license.html" and so on) and that latest version.
    bool startWithOwnPages(const std::string& latestVersion);
    void stop();
    bool isRunning() const { return m_peer.isRunning(); }

    int port() const { return m_peer.port(); }
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    // "http://127.0.0.1:<port>/v1": the API base address the requests are pointed at.
    std::string apiBase() const;

    std::vector<VellumcrateLogRecord> requestLog();
    // The log, emptied in the same call.
    std::vector<VellumcrateLogRecord> takeLog();
    bool clearLog();
    // Log, rules and held answers back to the start (held connections close).
    bool reset();

    // Each answers the rule's id, 0 when refused.
    int script(const VellumcrateScript& script);
    int respond(const std::string& pathPattern, int status, const std::optional<std::string>& contentType,
                const std::string& body, int nth = 1, int times = 1);
    // Holds matching answers until release(); with a status, then sends that answer.
    int hold(const std::string& pathPattern, int nth = 1, int times = 1);
    int closeConnection(const std::string& pathPattern, int nth = 1, int times = 1);
    // Lets every answer held by the rule go; answers how many went.
    int release(int scriptId);
    // How many answers are held now; -1 when the call failed.
    int held();
    // Polls until `count` answers are held; false when the time-out passed first.
    bool waitForHeld(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The user table: [{"id", "pw", "user"} or {"akey", "skey", "agreement", "user"}, ...],
    // each "user" the record a login answers with.
    bool setUsers(const nlohmann::json& table);

    // The activities posted so far, each {"room", "act", and "key", "value_jp", "value_en" when sent}.
    std::vector<nlohmann::json> activities();
    // Adds service events (each "id" a text of digits) to a room's notification list.
    bool addNotifies(const std::string& room, const nlohmann::json& events);
    // What put_session adds to the service's now.
    bool setSessionSeconds(long long seconds);

    // The notification server (Socket.IO on the same port).
    struct NotificationState {
        int sockets = -1;                   // connected now; -1 when the call failed
        std::vector<nlohmann::json> enters;  // every "enter" payload as received, in order
    };
    // Emits the event with its items to the sockets of `room`, or to every socket.
    bool emitEvent(const std::string& event, const nlohmann::json& items,
                   const std::optional<std::string>& room = std::nullopt);
    // Closes every socket's transport without a Socket.IO disconnect; answers how many.
    int dropTransports();
    NotificationState notificationState();

    // A control call of a later part of the fake: its JSON answer, or null (and the test
    // failed) when the fake refused it.
    nlohmann::json control(const std::string& method, const std::string& route, const std::string& body = {},
                           const std::vector<std::pair<std::string, std::string>>& query = {});

private:
    std::vector<VellumcrateLogRecord> log(const std::string& method, const std::string& route);

    PeerProcess m_peer;
};

}  // namespace testsupport
