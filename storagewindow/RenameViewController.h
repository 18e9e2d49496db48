// The sheet that gives one storage item a new name: the current name shown, an edited
// copy of it, and OK only while the copy is a different name (canonically equivalent
// spellings count as the same).
//
// Made with new for the item and shown with presentAsSheet on its storage window; it
// owns itself from then on (StorageItemSheet). Main thread only.
#pragma once

#include <memory>

#include "storagewindow/StorageItemSheet.h"

class QLabel;
class QLineEdit;
class QPushButton;

class RenameViewController final : public StorageItemSheet {
    Q_OBJECT
public:
    explicit RenameViewController(std::shared_ptr<StorageItem> storageItem);

    // Child widgets, each with its field's name as objectName.
    QLabel* titleLabel;
    QLabel* currentNameLabel;
    QLineEdit* currentNameTextField;  // read only
    QLabel* newNameLabel;
    QLineEdit* newNameTextField;      // taken as typed: nothing trimmed or checked
    QPushButton* okButton;
    QPushButton* cancelButton;

    void updateTexts();

protected:
    void updateControls() override;
    QWidget* editingField() const override;

private:
    void commit();
};
