// The busy overlay of a folder view: while the shown folder is being listed it covers
// its parent (always the parent's whole area, through resizes) and paints a 32 x 32
// spinner in its centre. Mouse events pass through it to the covered view.
//
// Owned by the parent it covers (Qt parent); the folder view that made it deletes it
// when its listing completes. Several may cover one parent, each with its own spinner.
// Main thread only.
#pragma once

#include <QRectF>
#include <QWidget>

class QTimer;

class WaitingView : public QWidget {
    Q_OBJECT
public:
    static constexpr double SPINNER_SIDE = 32.0;

    // Covers `parent`, which must not be null.
    explicit WaitingView(QWidget* parent);

    // Where the spinner is painted: centred, unrounded, so it may reach past a small
    // overlay's edges.
    QRectF spinnerRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_animationTimer;  // child; turns the spinner
    int m_phase = 0;
};
