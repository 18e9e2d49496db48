// What the create-folder and rename sheets share: the item they act on, its one running
// request, and their ending. A sheet runs its item's request itself (not through the
// account's queue), stays open while it runs, closes on success and shows the error in
// an alert otherwise. It tells its presenter nothing: the request updates the tree.
//
// Made with new and shown with presentAsSheet on a storage window; it then owns itself
// and deletes itself once it closes. Cancel, Escape and closing the window cancel a
// running request first. A completion that arrives after the sheet closed or went does
// nothing. Main thread only.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "lib/StringID.h"
#include "lib/view/ViewControllerBase.h"
#include "storage/StorageError.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class StorageItem;
class StorageRequest;

class StorageItemSheet : public ViewControllerBase {
    Q_OBJECT
public:
    const std::shared_ptr<StorageItem>& storageItem() const { return m_storageItem; }
    // Whether the sheet's request runs.
    bool isRunning() const { return m_request != nullptr; }

protected:
    explicit StorageItemSheet(std::shared_ptr<StorageItem> storageItem);

    // The text of the key in the interface language.
    static QString text(StringID id);

    // Enables the controls for the state of this moment.
    virtual void updateControls() = 0;
    // The field that takes the focus again after an error.
    virtual QWidget* editingField() const = 0;
    // Drops what the sheet holds of its controls before it closes.
    virtual void willClose() {}

    // A plain-text label, bold for a title.
    static QLabel* makeLabel(QWidget* parent, const char* name, bool title = false);
    // The button row, Cancel then the default button at the right. Wires Cancel, an edit
    // of the field (updateControls) and Return in it (the default button, when enabled).
    QHBoxLayout* makeButtonRow(QLineEdit* field, QPushButton* defaultButton, QPushButton* cancelButton);

    // Runs the request with the sheet waiting on it; a null request changes nothing.
    void run(std::shared_ptr<StorageRequest> request);
    // Cancels the running request, if any, and closes the sheet.
    void cancel();

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    const std::shared_ptr<StorageItem> m_storageItem;
    std::shared_ptr<StorageRequest> m_request;

private:
    void requestDidFinish(const StorageRequest* request, const std::optional<StorageError>& error);
    void resumeEditing();
    void cancelRequest();
};
