// The live event connection of one logged-in account to the service's notification
// server: after every connect it enters the account's bucket rooms; each "message"
// event carries service events, handed one by one to the delegate. Reconnection is the
// Socket.IO client's.
//
// Owner: the account, which disconnects through socketIO() and then drops the receiver.
// The delegate is held weakly.
// Threads: main thread only; the client delivers every event there. No handler runs once
// the receiver is gone, also when a delegate call destroys it.
#pragma once

#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "lib/Logger.h"
#include "socketio/SocketIOClient.h"
#include "storage/VellumcrateNotify.h"

class VellumcrateNotificationReceiver;

class VellumcrateNotificationReceiverDelegate {
public:
    virtual ~VellumcrateNotificationReceiverDelegate() = default;
    // Once per event, in the order of the message.
    virtual void notificationReceiver(VellumcrateNotificationReceiver& receiver,
                                      const std::shared_ptr<const VellumcrateNotify>& notify) = 0;
};

class VellumcrateNotificationReceiver {
public:
    static constexpr const char* LOG = "vellumcrate-notification";
    // Milliseconds between reconnection attempts, and how many in a row.
    static constexpr int RECONNECT_WAIT = 1500;
    static constexpr int RECONNECT_ATTEMPTS = 100;

    // Starts connecting at once.
    VellumcrateNotificationReceiver(std::string accountID, const QUrl& url, std::vector<std::string> rooms,
                                    std::weak_ptr<VellumcrateNotificationReceiverDelegate> delegate);
    ~VellumcrateNotificationReceiver();
    VellumcrateNotificationReceiver(const VellumcrateNotificationReceiver&) = delete;
    VellumcrateNotificationReceiver& operator=(const VellumcrateNotificationReceiver&) = delete;

    socketio::SocketIOClient& socketIO() { return *m_socketio; }

    // "[" + each item in debug form (texts quoted) + ", " between + "]".
    static std::string itemsText(const QJsonArray& items);

private:
    void onConnect(const QJsonArray& items);
    void onMessage(const QJsonArray& items);
    void onLogin();
    void logEvent(const char* name, const QJsonArray& items, bool isError);
    // LOG + ":" + account ID + text.
    void log(const std::string& text, Logger::LogLevel level) const;

    std::weak_ptr<VellumcrateNotificationReceiverDelegate> m_delegate;
    const std::string m_accountID;  // for the log only
    const std::vector<std::string> m_rooms;
    std::unique_ptr<socketio::SocketIOClient> m_socketio;
    // Cleared by the destructor: a delegate that destroys the receiver ends the message.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
