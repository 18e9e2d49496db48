// The stand-in for a layout constraint on a view's height: its constant is the view's
// fixed height, 0 collapsing the view. Owned by whoever holds the view (the window's
// controller for its queue frame); main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class HeightConstraint {
public:
    explicit HeightConstraint(QWidget* view) : m_view(view) { setConstant(0); }

    int constant() const { return m_constant; }
    void setConstant(int height)
    {
        m_constant = height < 0 ? 0 : height;
        if (m_view)
            m_view->setFixedHeight(m_constant);
    }

private:
    QPointer<QWidget> m_view;
    int m_constant = 0;
};
