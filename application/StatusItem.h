// The application's item in the desktop's tray: its glyph, where it sits, and its
// clicks. The popover talks only to this, so tests give it a fake.
//
// Owner: the popover. Threads: main thread only.
#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>

class QMenu;

class StatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~StatusItem() override = default;

    virtual void setIcon(const QIcon& icon) = 0;
    // The item's place on the screen; empty when the tray does not tell.
    virtual QRect geometry() const = 0;
    // The menu a right click opens; the item does not own it.
    virtual void setContextMenu(QMenu* menu) = 0;
    // A short message beside the item, where the desktop has no notification service.
    virtual void showMessage(const QString& title, const QString& text) = 0;

signals:
    void clicked();
    // The user clicked the message last shown.
    void messageClicked();
};

// The QSystemTrayIcon behind the real status item; shown from creation on.
class TrayStatusItem : public StatusItem {
    Q_OBJECT
public:
    explicit TrayStatusItem(QObject* parent = nullptr);
    ~TrayStatusItem() override;

    // Whether the desktop offers a tray at all.
    static bool isAvailable();

    void setIcon(const QIcon& icon) override;
    QRect geometry() const override;
    void setContextMenu(QMenu* menu) override;
    void showMessage(const QString& title, const QString& text) override;

private:
    class QSystemTrayIcon* m_trayIcon;
};
