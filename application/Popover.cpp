#include "application/Popover.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include "application/ProcessType.h"
#include "application/StatusItem.h"
#include "lib/ImageManager.h"
#include "lib/SystemInfos.h"

Popover::Popover(std::unique_ptr<StatusItem> statusItem, QWidget* content) : m_statusItem(std::move(statusItem))
{
    const Qt::WindowFlags flags = m_statusItem ? Qt::Tool | Qt::FramelessWindowHint : Qt::Window;
    m_window = new QWidget(nullptr, flags);
    m_window->setPalette(lightPalette());
    m_window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made now so that a sheet beginning while it is hidden still reaches it.
    m_window->winId();
    m_window->installEventFilter(this);
    if (content)
        setContentWidget(content);

    if (m_statusItem) {
        connect(m_statusItem.get(), &StatusItem::clicked, this, &Popover::clicked);
        updateGlyph();
    } else {
        // Standing in for the tray, it must stay in the taskbar.
        keepInTaskbar(m_window);
        show(true);
    }
}

Popover::~Popover() { delete m_window; }

void Popover::setContentWidget(QWidget* content)
{
    content->setParent(m_window);
    m_window->layout()->addWidget(content);
    m_window->adjustSize();
}

void Popover::setMainMenu(QMenuBar* menuBar, QMenu* applicationMenu)
{
    if (m_statusItem)
        m_statusItem->setContextMenu(applicationMenu);
    else if (menuBar)
        m_window->layout()->setMenuBar(menuBar);
}

QPalette Popover::lightPalette()
{
    QPalette palette(QColor(0xEC, 0xEC, 0xEC), QColor(0xF6, 0xF6, 0xF6));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF4, 0xF5, 0xF5));
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x7A, 0xE0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

QIcon Popover::glyph(bool highlight, bool darkMode)
{
    return ImageManager::namedImage(highlight || darkMode ? "StatusBarButtonWhiteImage" : "StatusBarButtonImage");
}

bool Popover::isShown() const { return m_window && m_window->isVisible(); }

void Popover::unlock()
{
    if (m_lock > 0)
        --m_lock;
}

void Popover::show(bool activate)
{
    if (m_statusItem) {
        m_window->adjustSize();
        m_window->move(placeFor(m_window->size()));
    }
    m_window->show();
    m_hasShown = true;
    if (activate) {
        m_window->raise();
        m_window->activateWindow();
        if (QWidget* first = m_window->focusWidget() ? m_window->focusWidget() : m_window->nextInFocusChain())
            first->setFocus();
    }
}

void Popover::toggle()
{
    if (isShown()) {
        if (!m_sheetActive)
            close();
    } else {
        show(true);
    }
}

void Popover::close() { m_window->hide(); }

void Popover::clicked()
{
    if (!m_enabled)
        return;
    // After the click's own handling, as a mouse-down handler would.
    QMetaObject::invokeMethod(this, [this] { toggle(); }, Qt::QueuedConnection);
}

bool Popover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            windowDidBecomeKey();
            break;
        case QEvent::WindowDeactivate:
            windowDidResignKey();
            break;
        case QEvent::WindowBlocked:
            if (!isShown())
                show(true);
            m_sheetActive = true;
            break;
        case QEvent::WindowUnblocked:
            m_sheetActive = false;
            break;
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            // A mode switch of the content can widen the window for a moment; once it
            // settles, fit and place it again so it stays whole below the status item.
            if (m_statusItem && m_window->isVisible() && !m_refitQueued) {
                m_refitQueued = true;
                QMetaObject::invokeMethod(this, [this] {
                    m_refitQueued = false;
                    if (!m_window || !m_window->isVisible())
                        return;
                    m_window->adjustSize();
                    m_window->move(placeFor(m_window->size()));
                }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Popover::windowDidBecomeKey() { applyHighlightRule(); }

void Popover::windowDidResignKey()
{
    // The titled window of a desktop without a tray stays until it is closed.
    if (m_statusItem && !m_sheetActive && m_lock == 0)
        close();
    applyHighlightRule();
}

void Popover::applyHighlightRule()
{
    m_highlight = (m_window && m_window->isActiveWindow()) || m_sheetActive || m_lock != 0;
    updateGlyph();
}

void Popover::updateGlyph()
{
    if (m_statusItem)
        m_statusItem->setIcon(glyph(m_highlight, SystemInfos::isDarkMode()));
}

QPoint Popover::placeFor(const QSize& size) const
{
    const QRect item = m_statusItem ? m_statusItem->geometry() : QRect();
    const QPoint anchor = item.isValid() ? QPoint(item.center().x(), item.bottom() + 1) : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint place(anchor.x() - size.width() / 2, anchor.y());
    if (!screen)
        return place;
    const QRect available = screen->availableGeometry();
    // A tray at the bottom edge: hang above the item instead.
    if (item.isValid() && place.y() + size.height() > available.bottom() + 1)
        place.setY(item.top() - size.height());
    place.setX(std::clamp(place.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    place.setY(std::clamp(place.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    return place;
}
