#include "lib/view/SheetAlert.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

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

void addTwoButtons(QMessageBox* box, const QString& firstTitle, const QString& secondTitle,
                   std::function<void(bool first)> completion)
{
    QPushButton* first = box->addButton(firstTitle, QMessageBox::AcceptRole);
    QPushButton* second = box->addButton(secondTitle, QMessageBox::RejectRole);
    box->setDefaultButton(first);
    box->setEscapeButton(second);
    QObject::connect(box, &QDialog::finished, box, [box, first, completion = std::move(completion)](int) {
        if (completion)
            completion(box->clickedButton() == first);
    });
}

}  // namespace sheetalert
