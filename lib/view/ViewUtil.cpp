#include "lib/view/ViewUtil.h"

#include <QGridLayout>
#include <QWidget>

void ViewUtil::addSubviewFilling(QWidget* superview, QWidget* subview)
{
    // One cell of a margin-free grid: every filling subview covers the whole superview,
    // and its size limits reach the superview as they would through edge constraints.
    // A superview laid out some other way keeps its layout and gets one more item.
    if (superview->layout() && !qobject_cast<QGridLayout*>(superview->layout())) {
        superview->layout()->addWidget(subview);
        return;
    }
    auto* grid = qobject_cast<QGridLayout*>(superview->layout());
    if (!grid) {
        grid = new QGridLayout(superview);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
    }
    grid->addWidget(subview, 0, 0);
}
