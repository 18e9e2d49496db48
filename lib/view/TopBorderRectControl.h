// A one-pixel separator line in the grid colour along the top edge of its area
// (the first pixel row: Qt's y axis points down). Main thread only.
#pragma once

#include <QWidget>

class TopBorderRectControl : public QWidget {
    Q_OBJECT
public:
    explicit TopBorderRectControl(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
