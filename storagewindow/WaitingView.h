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

class QPainter;
class QTimer;

class WaitingView : public QWidget {
    Q_OBJECT
public:
    static constexpr double SPINNER_SIDE = 32.0;
    static constexpr int SPINNER_SPOKES = 12;
    // One turn of the spinner moves one spoke on per step.
    static constexpr int SPINNER_STEP_MS = 80;

    // Paints the spinner in the square at a phase (0 to SPINNER_SPOKES - 1): spokes of
    // the colour, the one at the phase darkest. Other spinners paint it too.
    static void paintSpinner(QPainter& painter, const QRectF& square, int phase, QColor color);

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
