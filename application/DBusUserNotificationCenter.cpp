#include "application/DBusUserNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "lib/Logger.h"
#include "lib/StringManager.h"

namespace {

// Let the service choose how long a notification stays.
constexpr int DEFAULT_EXPIRY = -1;

QDBusMessage methodCall(const char* method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(DBusUserNotificationCenter::SERVICE),
                                          QString::fromLatin1(DBusUserNotificationCenter::PATH),
                                          QString::fromLatin1(DBusUserNotificationCenter::INTERFACE),
                                          QString::fromLatin1(method));
}

}  // namespace

DBusUserNotificationCenter::DBusUserNotificationCenter(QDBusConnection bus, Fallback fallback)
    : m_bus(std::move(bus)), m_fallback(std::move(fallback))
{
    if (!m_bus.isConnected())
        return;
    // By the service's name: only its owner's signals arrive.
    const QString service = QString::fromLatin1(SERVICE), path = QString::fromLatin1(PATH),
                  interface = QString::fromLatin1(INTERFACE);
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
}

DBusUserNotificationCenter::~DBusUserNotificationCenter() = default;

QString DBusUserNotificationCenter::bodyText(const UserNotification& notification, const QStringList& capabilities)
{
    const QString body = QString::fromStdString(notification.informativeText);
    return capabilities.contains(QString::fromLatin1(BODY_MARKUP)) ? body.toHtmlEscaped() : body;
}

void DBusUserNotificationCenter::deliverNotification(const UserNotification& notification)
{
    if (!m_bus.isConnected()) {
        fallBack(notification);
        return;
    }
    m_pending.push_back(notification);
    if (m_capabilities)
        sendPending();
    else
        askCapabilities();
}

void DBusUserNotificationCenter::askCapabilities()
{
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    // The watcher is a child of this center: once the center is gone no answer arrives.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(methodCall("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        m_askingCapabilities = false;
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) {
            applicationLog("application:no notification service " + reply.error().name().toStdString(),
                           Logger::LogLevel::information);
            auto pending = std::move(m_pending);
            m_pending.clear();
            for (const auto& notification : pending)
                fallBack(notification);
            return;
        }
        m_capabilities = reply.value();
        sendPending();
    });
}

void DBusUserNotificationCenter::sendPending()
{
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (const auto& notification : pending)
        send(notification);
}

void DBusUserNotificationCenter::send(const UserNotification& notification)
{
    QDBusMessage message = methodCall("Notify");
    // Action pairs of key and label; the default action is the click on the notification.
    QStringList actions;
    if (!notification.userInfo.empty())
        actions << QString::fromLatin1(DEFAULT_ACTION) << QString();
    const QString appName =
        QString::fromStdString(StringManager::shared().string(Language::system, StringID::applicationName));
    message << appName << uint(0) << QString() << QString::fromStdString(notification.title)
            << bodyText(notification, m_capabilities.value_or(QStringList())) << actions << QVariantMap()
            << DEFAULT_EXPIRY;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notification](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (!reply.isError()) {
            if (!notification.userInfo.empty())
                m_shown[reply.value()] = notification;
            return;
        }
        // The service went away since it answered: ask again next time.
        m_capabilities.reset();
        fallBack(notification);
    });
}

void DBusUserNotificationCenter::fallBack(const UserNotification& notification)
{
    if (m_fallback)
        m_fallback(notification);
}

void DBusUserNotificationCenter::actionInvoked(uint id, const QString& actionKey)
{
    const auto shown = m_shown.find(id);
    if (shown == m_shown.end() || actionKey != QLatin1String(DEFAULT_ACTION) || !m_activation)
        return;
    // Copies: the handler may deliver or forget notifications meanwhile.
    const UserNotification notification = shown->second;
    const Activation activation = m_activation;
    activation(notification);
}

void DBusUserNotificationCenter::notificationClosed(uint id, uint) { m_shown.erase(id); }
