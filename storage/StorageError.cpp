#include "storage/StorageError.h"

#include <QMessageBox>
#include <QString>

#include "lib/StringManager.h"
#include "lib/view/SheetAlert.h"

std::string StorageError::description() const
{
    const std::string codeText = StringManager::shared().errorText(m_code).value_or("no message");
    return "StorageError(" + codeText + ":" + m_nativeMessage + ")";
}

void StorageError::showAlertSheet(QWidget* window, std::function<void()> callback) const
{
    const auto text = StringManager::shared().errorText(m_code);
    if (!text) {
        if (callback)
            callback();
        return;
    }
    QMessageBox* box = sheetalert::make(window, QString::fromStdString(*text), QString::fromStdString(m_nativeMessage));
    QObject::connect(box, &QDialog::finished, box, [callback = std::move(callback)](int) {
        if (callback)
            callback();
    });
    box->open();
}
