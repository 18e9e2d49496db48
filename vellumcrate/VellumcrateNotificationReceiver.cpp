/*
 * Wraps one Socket.IO client for an account: the constructor sets reconnecting websocket options,
 * binds each event to a member and connects. Every connect, reconnects included, sends one "enter"
 * naming all rooms. Each "message" is parsed into notifications that go to the delegate one at a
 * time, while the other events are only logged. m_alive lets onMessage notice that a delegate call
 * destroyed the receiver.
 */
#include "vellumcrate/VellumcrateNotificationReceiver.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "lib/JSON.h"
#include "vellumcrate/VellumcrateNotifyJSON.h"

namespace {

// Strings are quoted without escaping. Any other value is wrapped in a one-item array, since a
// QJsonDocument holds only an array or object, and then the brackets are cut off: 12 becomes
// "[12]" and then "12".
std::string debugForm(const QJsonValue& value)
{
    if (value.isString())
        return "\"" + value.toString().toStdString() + "\"";
    // Anything else in its compact JSON form.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2).toStdString();
}

// Gives the text after the last slash, the whole text when there is no slash, and empty for no
// path: "/a/b.txt" gives "b.txt".
std::string lastPathPart(const std::optional<std::string>& path)
{
    if (!path)
        return {};
    const size_t slash = path->rfind('/');
    return slash == std::string::npos ? *path : path->substr(slash + 1);
}

}  // namespace

VellumcrateNotificationReceiver::VellumcrateNotificationReceiver(
    std::string accountID, const QUrl& url, std::vector<std::string> rooms,
    std::weak_ptr<VellumcrateNotificationReceiverDelegate> delegate)
    : m_delegate(std::move(delegate)), m_accountID(std::move(accountID)), m_rooms(std::move(rooms))
{
    socketio::SocketIOClientOptions options;
    options.forceWebsockets = true;
    options.forceNew = true;
    options.reconnects = true;
    options.reconnectWait = RECONNECT_WAIT;
    options.reconnectAttempts = RECONNECT_ATTEMPTS;
    options.log = false;
    m_socketio = std::make_unique<socketio::SocketIOClient>(url, options);

    // The client dies with the receiver and runs no handler after that, so `this` holds.
    m_socketio->on("connect", [this](const QJsonArray& items, const socketio::SocketAck&) { onConnect(items); });
    m_socketio->on("disconnect", [this](const QJsonArray& items, const socketio::SocketAck&) {
        logEvent("on-disconnect", items, false);
    });
    m_socketio->on("error",
                   [this](const QJsonArray& items, const socketio::SocketAck&) { logEvent("on-error", items, true); });
    m_socketio->on("login", [this](const QJsonArray&, const socketio::SocketAck&) { onLogin(); });
    m_socketio->on("message", [this](const QJsonArray& items, const socketio::SocketAck&) { onMessage(items); });
    m_socketio->on("drop",
                   [this](const QJsonArray& items, const socketio::SocketAck&) { logEvent("on-drop", items, true); });

    log(" connect", Logger::LogLevel::information);
    log(" connect(" + url.toString().toStdString() + ")", Logger::LogLevel::debug);
    m_socketio->connect();
}

VellumcrateNotificationReceiver::~VellumcrateNotificationReceiver()
{
    *m_alive = false;
}

std::string VellumcrateNotificationReceiver::itemsText(const QJsonArray& items)
{
    std::string text = "[";
    for (qsizetype i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : ", ") + debugForm(items.at(i));
    return text + "]";
}

void VellumcrateNotificationReceiver::onConnect(const QJsonArray& items)
{
    log(" on-connect(" + itemsText(items) + ")", Logger::LogLevel::debug);
    std::string rooms;
    for (size_t i = 0; i < m_rooms.size(); ++i)
        rooms += (i == 0 ? "" : ",") + m_rooms[i];
    log(" enter(" + rooms + ")", Logger::LogLevel::information);
    // The rooms go out as one comma-joined value in a single object: rooms "a" and "b" send
    // [{"room": "a,b"}], and no rooms send an empty value.
    m_socketio->emitEvent("enter", QJsonArray{QJsonObject{{"room", QString::fromStdString(rooms)}}});
}

void VellumcrateNotificationReceiver::onMessage(const QJsonArray& items)
{
    log(" on-message(" + itemsText(items) + ")", Logger::LogLevel::debug);
    // Only the first item counts, and only as an object whose "json" member is a string; anything
    // else is dropped without an error log.
    if (items.isEmpty() || !items.at(0).isObject())
        return;
    const QJsonValue text = items.at(0).toObject().value("json");
    if (!text.isString())
        return;
    const QByteArray bytes = text.toString().toUtf8();

    std::optional<VellumcrateNotifies> notifies;
    // A JSON::Error thrown while reading and a nullopt from notifies() both end as no list.
    try {
        notifies = VellumcrateNotifyJSON::notifies(JSON(bytes));
    } catch (const JSON::Error&) {
        notifies.reset();
    }
    if (!notifies) {
        log(" on-message(invalid-response)", Logger::LogLevel::error);
        // The raw text goes only to the debug level.
        log(" on-message(invalid-response) " + bytes.toStdString(), Logger::LogLevel::debug);
        return;
    }
    // Copied to a local first, because the member can no longer be read once the receiver is gone,
    // while the local weak pointer still can be.
    const std::weak_ptr<bool> alive = m_alive;
    for (const auto& notify : *notifies) {
        log(" received " + notify->id.value_or("no-id") + " " + name(notify->action) + " " +
                lastPathPart(notify->path) + " " + notify->message.en,
            Logger::LogLevel::information);
        if (auto delegate = m_delegate.lock())
            delegate->notificationReceiver(*this, notify);
        // The delegate may have dropped the receiver.
        const auto stillAlive = alive.lock();
        // An expired or cleared flag means the receiver was destroyed, so the rest of this
        // message's notifications are not delivered.
        if (!stillAlive || !*stillAlive)
            return;
    }
}

void VellumcrateNotificationReceiver::onLogin()
{
    log(" on-login", Logger::LogLevel::information);
}

void VellumcrateNotificationReceiver::logEvent(const char* name, const QJsonArray& items, bool isError)
{
    // Events flagged as errors log at error level and the rest at information.
    log(std::string(" ") + name + "(" + itemsText(items) + ")",
        isError ? Logger::LogLevel::error : Logger::LogLevel::information);
}

void VellumcrateNotificationReceiver::log(const std::string& text, Logger::LogLevel level) const
{
    applicationLog(std::string(LOG) + ":" + m_accountID + text, level);
}
