// A text label that looks and acts like a link: blue, underlined while the pointer is
// over it, the pointing-hand cursor over its whole area, and a handler run when the
// left mouse button is released inside it. Its text is always plain text.
// Main thread only.
#pragma once

#include <QLabel>
#include <functional>

class HyperlinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit HyperlinkLabel(QWidget* parent = nullptr);

    // Sets the text and shows it as a plain link, without underline, even while the
    // pointer is over the label.
    void setText(const QString& text);

    // What a click on the label runs (its users open a page); may be empty.
    std::function<void()> clickedHandler;

protected:
    virtual void updateLinkText(bool underline);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
