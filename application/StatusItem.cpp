#include "application/StatusItem.h"

#include <QSystemTrayIcon>

TrayStatusItem::TrayStatusItem(QObject* parent) : StatusItem(parent), m_trayIcon(new QSystemTrayIcon(this))
{
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
    });
    connect(m_trayIcon, &QSystemTrayIcon::messageClicked, this, &StatusItem::messageClicked);
}

TrayStatusItem::~TrayStatusItem() = default;

bool TrayStatusItem::isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayStatusItem::setIcon(const QIcon& icon)
{
    m_trayIcon->setIcon(icon);
    m_trayIcon->show();
}

QRect TrayStatusItem::geometry() const { return m_trayIcon->geometry(); }

void TrayStatusItem::setContextMenu(QMenu* menu) { m_trayIcon->setContextMenu(menu); }

void TrayStatusItem::showMessage(const QString& title, const QString& text)
{
    m_trayIcon->showMessage(title, text, QSystemTrayIcon::NoIcon);
}
