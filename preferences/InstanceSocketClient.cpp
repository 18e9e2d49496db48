#include "preferences/InstanceSocketClient.h"

#include <QLocalSocket>

std::optional<std::string> InstanceSocketClient::send(const std::string& socketPath, const std::string& command,
                                                      bool expectAnswer, std::chrono::milliseconds timeout)
{
    const int ms = int(timeout.count());
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    if (!socket.waitForConnected(ms))
        return std::nullopt;
    socket.write(QByteArray::fromStdString(command) + "\n");
    if (!socket.waitForBytesWritten(ms))
        return std::nullopt;
    if (!expectAnswer) {
        socket.disconnectFromServer();
        return std::string();
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(ms))
            return std::nullopt;
    }
    return socket.readLine().trimmed().toStdString();
}
