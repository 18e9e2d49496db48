// A determinate progress indicator bound to one storage item: from its construction on,
// it reads the item's upload progress every 100 ms and shows it on a scale of 0 to 100
// (no progress shows 0). Drawn as a thin bar (the icon view's tiles) or as a pie that
// fills clockwise from twelve o'clock (the list's name cells). It only shows values.
//
// Owned by its Qt parent; its poll timer is its child and ends with it, so a dropped
// indicator reads its item no more. Holds the item strongly. Main thread only.
#pragma once

#include <QWidget>
#include <memory>

class QTimer;
class StorageItem;

class StorageViewCellProgressIndicator : public QWidget {
    Q_OBJECT
public:
    enum class Style { bar, spinning };

    static constexpr int POLL_INTERVAL_MS = 100;
    static constexpr double MIN_VALUE = 0.0;
    static constexpr double MAX_VALUE = 100.0;

    // Does not set a value: the caller sets the first one.
    StorageViewCellProgressIndicator(const QRect& frame, Style style, std::shared_ptr<StorageItem> storageItem,
                                     QWidget* parent = nullptr);

    Style style() const { return m_style; }
    const std::shared_ptr<StorageItem>& storageItem() const { return m_storageItem; }
    double value() const { return m_value; }
    // Clamped to the scale.
    void setValue(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void progressTimer();

    const Style m_style;
    const std::shared_ptr<StorageItem> m_storageItem;
    QTimer* m_progressTimer;  // child
    double m_value = MIN_VALUE;
};
