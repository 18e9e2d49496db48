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
    const QString appName =
        QString::fromStdString(StringManager::shared().string(Language::system, StringID::applicationName));
    message << appName << uint(0) << QString() << QString::fromStdString(notification.title)
            << bodyText(notification, m_capabilities.value_or(QStringList())) << QStringList() << QVariantMap()
            << DEFAULT_EXPIRY;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notification](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (!reply.isError())
            return;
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
