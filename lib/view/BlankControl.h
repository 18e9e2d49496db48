// A plain panel: its whole area filled with the control background colour and framed
// in the grid colour. Placed by windows; main thread only.
#pragma once

#include <QWidget>

class BlankControl : public QWidget {
    Q_OBJECT
public:
    explicit BlankControl(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
