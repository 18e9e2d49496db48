// The frame a folder view draws around itself while something is dragged over it: a
// 2-pixel line in the palette's highlight colour along the inside of its bounds, the
// inside left transparent. Mouse events pass through it to the view beneath.
//
// Its host makes it hidden, filling the host, and shows or hides it; owned by the host
// (Qt parent). Main thread only.
#pragma once

#include <QWidget>

class FocusRingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int LINE_WIDTH = 2;

    explicit FocusRingView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
