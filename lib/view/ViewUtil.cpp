#include "lib/view/ViewUtil.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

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

void ViewUtil::showConfirmSheet(const QString& informativeText, QWidget* window, std::function<void(bool)> completion)
{
    const auto text = [](StringID id) {
        return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
    };
    QMessageBox* box = sheetalert::make(window, text(StringID::confirmTitle), informativeText);
    QPushButton* ok = box->addButton(text(StringID::okButtonTitle), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(text(StringID::cancelButtonTitle), QMessageBox::RejectRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QDialog::finished, box, [box, ok, completion = std::move(completion)](int) {
        if (completion)
            completion(box->clickedButton() == ok);
    });
    box->open();
}
