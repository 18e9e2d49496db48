#include "accountwindow/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace {

class DesktopWorkspace final : public Workspace {
public:
    bool openFile(const std::string& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    }

    void selectFile(const std::string& path, const std::string& folder) override
    {
        // The file manager's own interface selects the file; without one the folder opens.
        const QUrl folderUrl = QUrl::fromLocalFile(QString::fromStdString(folder));
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
            "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems");
        call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folderUrl](QDBusPendingCallWatcher* done) {
            if (done->isError())
                QDesktopServices::openUrl(folderUrl);
            done->deleteLater();
        });
    }
};

std::unique_ptr<Workspace>& plugged()
{
    static std::unique_ptr<Workspace> workspace;
    return workspace;
}

}  // namespace

Workspace& Workspace::shared()
{
    if (!plugged())
        plugged() = std::make_unique<DesktopWorkspace>();
    return *plugged();
}

void Workspace::setShared(std::unique_ptr<Workspace> workspace)
{
    plugged() = std::move(workspace);
}
