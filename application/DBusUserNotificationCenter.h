// The user-notification center of the desktop: each notification becomes one Notify call
// to the org.freedesktop.Notifications service on the given bus, sent without waiting
// for its answer. Where the bus or the service is missing, or the call fails, the
// notification goes to the fallback instead (the status item's message).
//
// The service's capabilities are asked once, before the first Notify; notifications
// delivered meanwhile wait for that answer. A service that reads markup in bodies gets
// the body escaped, so a file or account name is shown as it is written.
//
// A notification with user info offers the service's "default" action; when the user
// invokes it the activation handler gets that notification back. The service's ids are
// kept until it reports the notification closed.
//
// Owner: the process's notification center slot (std::shared_ptr). Threads: main
// thread only; the calls' answers arrive there through the Qt event loop.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "lib/UserNotificationCenter.h"

class QDBusMessage;

class DBusUserNotificationCenter : public QObject, public UserNotificationCenter {
    Q_OBJECT
public:
    using Fallback = std::function<void(const UserNotification&)>;
    using Activation = std::function<void(const UserNotification&)>;

    static constexpr const char* SERVICE = "org.freedesktop.Notifications";
    static constexpr const char* PATH = "/org/freedesktop/Notifications";
    static constexpr const char* INTERFACE = "org.freedesktop.Notifications";
    static constexpr const char* BODY_MARKUP = "body-markup";
    static constexpr const char* DEFAULT_ACTION = "default";

    DBusUserNotificationCenter(QDBusConnection bus, Fallback fallback);
    ~DBusUserNotificationCenter() override;

    void deliverNotification(const UserNotification& notification) override;
    void setActivationHandler(Activation activation) { m_activation = std::move(activation); }

    // The body as the service is to read it: escaped where it reads markup.
    static QString bodyText(const UserNotification& notification, const QStringList& capabilities);

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void askCapabilities();
    void sendPending();
    void send(const UserNotification& notification);
    void fallBack(const UserNotification& notification);

    QDBusConnection m_bus;
    Fallback m_fallback;
    // None until the service answered; asked again after a failed answer.
    std::optional<QStringList> m_capabilities;
    bool m_askingCapabilities = false;
    std::vector<UserNotification> m_pending;
    Activation m_activation;
    // Shown notifications that can be activated, by the service's id.
    std::map<uint, UserNotification> m_shown;
};
