// Keeps one instance of the application per login: an exclusive flock(2) on the
// instance lock file, held until exit, and a local socket beside it on which the
// holder takes "activate", "quit" and "bundle-path?" from later starts and tools.
//
// Owner: the application delegate (one for the whole run). Threads: main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

class QLocalServer;
class QLocalSocket;

class InstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        acquired,      // this process holds the lock and listens
        otherRunning,  // another process holds the lock
        unguarded,     // no runtime folder, or the lock file cannot be opened
    };

    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* QUIT = "quit";
    static constexpr const char* BUNDLE_PATH = "bundle-path?";

    InstanceGuard();
    ~InstanceGuard() override;

    // Takes the lock for `bundleIdentifier` without waiting; on success removes a stale
    // socket file (only the lock holder may) and listens.
    Outcome acquire(const std::string& bundleIdentifier);

    // <runtime folder>/<bundle identifier>.socket; none without a runtime folder.
    static std::optional<std::string> socketPath(const std::string& bundleIdentifier);

    // Answered to "bundle-path?".
    void setBundlePath(std::string path) { m_bundlePath = std::move(path); }

signals:
    void activateRequested();
    void quitRequested();

private:
    void acceptConnections();
    void readCommand(QLocalSocket* socket);

    int m_lockFD = -1;
    QPointer<QLocalServer> m_server;
    std::string m_bundlePath;
};
