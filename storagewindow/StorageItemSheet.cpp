#include "storagewindow/StorageItemSheet.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <utility>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/StorageItem.h"
#include "storage/StorageRequest.h"

StorageItemSheet::StorageItemSheet(std::shared_ptr<StorageItem> storageItem)
    : m_storageItem(std::move(storageItem))
{
}

QString StorageItemSheet::text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

QLabel* StorageItemSheet::makeLabel(QWidget* parent, const char* name, bool title)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    if (title) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QHBoxLayout* StorageItemSheet::makeButtonRow(QLineEdit* field, QPushButton* defaultButton, QPushButton* cancelButton)
{
    defaultButton->setDefault(true);
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(field, &QLineEdit::textEdited, this, [this] { updateControls(); });
    connect(field, &QLineEdit::returnPressed, this, [defaultButton] {
        if (defaultButton->isEnabled())
            defaultButton->click();
    });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancelButton);
    row->addWidget(defaultButton);
    return row;
}

void StorageItemSheet::run(std::shared_ptr<StorageRequest> request)
{
    if (!request || m_request || m_closed)
        return;
    m_request = std::move(request);
    // Cancel deletes the sheet at once, so the completion must not keep it alive.
    QPointer<StorageItemSheet> self(this);
    const StorageRequest* running = m_request.get();
    m_request->execute([self, running](std::optional<StorageError> error) {
        if (self)
            self->requestDidFinish(running, error);
    });
    updateControls();
}

void StorageItemSheet::requestDidFinish(const StorageRequest* request, const std::optional<StorageError>& error)
{
    // A cancelled request still completes, after its sheet has closed.
    if (m_closed || m_request.get() != request)
        return;
    m_request = nullptr;
    if (!error) {
        willClose();
        dismiss();
        return;
    }
    QPointer<StorageItemSheet> self(this);
    error->showAlertSheet(this, [self] {
        if (self)
            self->resumeEditing();
    });
}

void StorageItemSheet::resumeEditing()
{
    if (m_closed)
        return;
    updateControls();
    // The alert took the activation; the sheet is the window being worked in again.
    activateWindow();
    editingField()->setFocus(Qt::OtherFocusReason);
}

void StorageItemSheet::cancel()
{
    if (m_closed)
        return;
    cancelRequest();
    willClose();
    dismiss();
}

void StorageItemSheet::cancelRequest()
{
    // Forgotten before it is told, so a completion inside cancel() finds nothing to do.
    if (const auto request = std::exchange(m_request, nullptr))
        request->cancel();
}

void StorageItemSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        cancel();
        return;
    }
    ViewControllerBase::keyPressEvent(event);
}

void StorageItemSheet::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager: the same as Cancel.
    if (!m_closed) {
        cancelRequest();
        willClose();
        m_closed = true;
    }
    ViewControllerBase::closeEvent(event);
}
