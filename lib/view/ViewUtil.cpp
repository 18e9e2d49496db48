#include "lib/view/ViewUtil.h"

#include <algorithm>

#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include "lib/Constants.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/SheetAlert.h"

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

void ViewUtil::popUpMenu(QMenu* menu, const QPoint& globalPos)
{
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

bool ViewUtil::takeRightButton(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return false;
    event->accept();
    return true;
}

void ViewUtil::showConfirmSheet(const QString& informativeText, QWidget* window, std::function<void(bool)> completion)
{
    const auto text = [](StringID id) {
        return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
    };
    QMessageBox* box = sheetalert::make(window, text(StringID::confirmTitle), informativeText);
    sheetalert::addTwoButtons(box, text(StringID::okButtonTitle), text(StringID::cancelButtonTitle), std::move(completion));
    box->open();
}

void ViewUtil::placeLeftOf(QWidget* window, const QWidget* anchor)
{
    // The platform window knows the decorations where the platform can tell them before
    // the window shows; elsewhere the size stands for the frame. move() places the
    // frame's top-left.
    window->winId();
    const QSize size = window->frameGeometry().size();
    QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    QPoint place;
    if (anchor) {
        const QRect frame = anchor->frameGeometry();
        const int margin = static_cast<int>(WINDOW_MARGIN);
        place = QPoint(frame.left() - (size.width() + margin), frame.top() + (frame.height() - size.height()) / 2);
    } else if (screen) {
        const QRect available = screen->availableGeometry();
        place = available.topLeft() + QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2);
    }
    if (screen) {
        const QRect available = screen->availableGeometry();
        place.setX(std::clamp(place.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
        place.setY(std::clamp(place.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    }
    window->move(place);
}
