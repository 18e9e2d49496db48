// A private D-Bus session bus for one test (a dbus-daemon of its own, with no service
// files, so nothing is started on demand) and a notification service on it that
// answers and keeps every Notify.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/prctl.h>
#include <vector>

#include "application/DBusUserNotificationCenter.h"

namespace shelltest {

class PrivateBus {
public:
    PrivateBus()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bus-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            ADD_FAILURE() << "no folder for the bus";
            return;
        }
        m_folder = pattern;
        const auto config = m_folder / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type>"
                              << "<listen>unix:path=" << (m_folder / "socket").string() << "</listen>"
                              << "<auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        // The bus dies with the test, whatever way the test ends.
        m_daemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + QString::fromStdString(config.string()),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        while (m_address.isEmpty() && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty())
            ADD_FAILURE() << "dbus-daemon gave no address: " << m_daemon.readAllStandardError().toStdString();
    }
    ~PrivateBus()
    {
        for (const auto& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // A new connection of this process to the bus.
    QDBusConnection connect()
    {
        static std::atomic<int> serial = 0;
        m_names.push_back(QStringLiteral("private-bus-%1").arg(++serial));
        return QDBusConnection::connectToBus(m_address, m_names.back());
    }

private:
    std::filesystem::path m_folder;
    QProcess m_daemon;
    QString m_address;
    std::vector<QString> m_names;
};

// Sends one of the notification service's signals on `connection`, whichever names it owns.
inline void sendNotificationSignal(QDBusConnection& connection, const char* name, const QList<QVariant>& arguments)
{
    auto signal = QDBusMessage::createSignal(QString::fromLatin1(DBusUserNotificationCenter::PATH),
                                             QString::fromLatin1(DBusUserNotificationCenter::INTERFACE),
                                             QString::fromLatin1(name));
    signal.setArguments(arguments);
    EXPECT_TRUE(connection.send(signal));
}

// org.freedesktop.Notifications on a connection of its own: answers GetCapabilities with
// the given list and every Notify with a new id (1, 2, ...), keeps what each Notify
// carried, and sends the service's signals when told.
class FakeNotificationService : public QDBusVirtualObject {
public:
    struct Notify {
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };

    FakeNotificationService(QDBusConnection connection, QStringList capabilities)
        : m_connection(std::move(connection)), m_capabilities(std::move(capabilities))
    {
        EXPECT_TRUE(m_connection.registerVirtualObject(QString::fromLatin1(DBusUserNotificationCenter::PATH), this));
        EXPECT_TRUE(m_connection.registerService(QString::fromLatin1(DBusUserNotificationCenter::SERVICE)));
    }
    ~FakeNotificationService() override
    {
        m_connection.unregisterService(QString::fromLatin1(DBusUserNotificationCenter::SERVICE));
        m_connection.unregisterObject(QString::fromLatin1(DBusUserNotificationCenter::PATH));
    }

    std::vector<Notify> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(m_capabilities)));
            return true;
        }
        const auto arguments = message.arguments();
        if (message.member() != QLatin1String("Notify") || arguments.size() != 8)
            return false;
        std::lock_guard lock(m_mutex);
        m_received.push_back({arguments[0].toString(), arguments[3].toString(), arguments[4].toString(),
                              arguments[5].toStringList()});
        connection.send(message.createReply(QVariant::fromValue(uint(m_received.size()))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // The user invoked the action of the notification with that id (a click: "default").
    void invokeAction(uint id, const QString& key)
    {
        sendNotificationSignal(m_connection, "ActionInvoked", {QVariant(id), QVariant(key)});
    }
    // The notification went away (reason 2: dismissed by the user).
    void closeNotification(uint id)
    {
        sendNotificationSignal(m_connection, "NotificationClosed", {QVariant(id), QVariant(uint(2))});
    }

private:
    QDBusConnection m_connection;
    const QStringList m_capabilities;
    mutable std::mutex m_mutex;
    std::vector<Notify> m_received;
};

}  // namespace shelltest
