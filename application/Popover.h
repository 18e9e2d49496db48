// The window that hangs below the status item and holds the account window, and the
// rules for when it opens, closes and when the status item is drawn highlighted.
//
// The window is frameless and off the taskbar. It closes when it stops being the
// active window unless a sheet is up on it or the hold count is above 0. Without a
// tray (no status item) it is an ordinary titled window instead, shown at once, which
// stays open on deactivation and only hides when closed.
//
// Owner: the application delegate, for the whole run; the popover owns its status
// item and its window. Threads: main thread only.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class QMenu;
class QMenuBar;
class StatusItem;

class Popover : public QObject {
    Q_OBJECT
public:
    // `statusItem` null means the desktop has no tray; `content` may come later.
    explicit Popover(std::unique_ptr<StatusItem> statusItem, QWidget* content = nullptr);
    ~Popover() override;

    // Puts the content (the account window) into the popover's window.
    void setContentWidget(QWidget* content);
    // The main menu: its application menu opens from the status item; without a tray
    // the whole bar is the window's menu bar (and the desktop's global menu where it
    // has one), which the window then owns.
    void setMainMenu(QMenuBar* menuBar, QMenu* applicationMenu);

    // Shows the window below the status item (at the cursor when its place is unknown),
    // inside the screen; with `activate` it becomes the active window.
    void show(bool activate);
    // Closes when shown and no sheet is up; shows, activating, when closed.
    void toggle();
    void close();
    bool isShown() const;
    // Whether the window was ever shown.
    bool hasShown() const { return m_hasShown; }

    void lock() { ++m_lock; }
    // The count never goes below 0: an unmatched unlock is ignored.
    void unlock();
    int lockCount() const { return m_lock; }

    // A disabled status item ignores clicks (after the settings reset).
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    bool isHighlighted() const { return m_highlight; }
    bool isSheetActive() const { return m_sheetActive; }
    bool hasStatusItem() const { return m_statusItem != nullptr; }
    // None where the desktop has no tray.
    StatusItem* statusItem() const { return m_statusItem.get(); }
    QWidget* window() const { return m_window; }

    // The glyph for a highlight and a desktop brightness: white unless neither.
    static QIcon glyph(bool highlight, bool darkMode);
    // The fixed light palette of the window, whatever the desktop's.
    static QPalette lightPalette();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clicked();
    void windowDidBecomeKey();
    void windowDidResignKey();
    void applyHighlightRule();
    void updateGlyph();
    QPoint placeFor(const QSize& size) const;

    std::unique_ptr<StatusItem> m_statusItem;
    QPointer<QWidget> m_window;
    bool m_refitQueued = false;
    bool m_sheetActive = false;
    int m_lock = 0;
    bool m_highlight = false;
    bool m_enabled = true;
    bool m_hasShown = false;
};
