/*
 * Alerts are refused once the controller has dismissed itself or while its window is hidden.
 * presentAsSheet reparents the controller as a window-modal dialog that deletes itself on close,
 * and dismiss sets the flag before closing it.
 */
#include "lib/view/ViewControllerBase.h"

#include <QMessageBox>

#include "lib/view/SheetAlert.h"

ViewControllerBase::ViewControllerBase(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

void ViewControllerBase::showAlertSheet(const QString& informativeText,
                                        const std::optional<QString>& messageText,
                                        std::function<void()> completion)
{
    if (m_closed || !window()->isVisible())
        return;
    QMessageBox* box = sheetalert::make(this, messageText.value_or(QString()), informativeText);
    if (completion) {
        // Tied to the controller: once it is gone, its completion is not called.
        connect(box, &QDialog::finished, this, [completion = std::move(completion)](int) { completion(); });
    }
    box->open();
}

void ViewControllerBase::presentAsSheet(QWidget* window)
{
    // Reparenting to the top-level window with the Dialog flag makes the controller a separate
    // window that window modality ties to; a null window leaves it without a parent.
    setParent(window ? window->window() : nullptr, Qt::Dialog);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    show();
}

void ViewControllerBase::dismiss()
{
    m_closed = true;
    close();
}
