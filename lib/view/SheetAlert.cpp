#include "lib/view/SheetAlert.h"

#include <QLabel>
#include <QMessageBox>

namespace sheetalert {

QMessageBox* make(QWidget* window, const QString& messageText, const QString& informativeText)
{
    auto* box = new QMessageBox(window ? window->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setText(messageText);
    box->setInformativeText(informativeText);
    // The informative label is made with automatic format and open links; make sure
    // no label of the box reads markup.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    return box;
}

}  // namespace sheetalert
