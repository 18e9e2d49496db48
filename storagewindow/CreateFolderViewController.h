// The sheet that names a new folder inside a storage item. An item with a FolderOption
// gets that record's title and name label and one labelled pop-up per parameter, whose
// chosen indexes go with the request (the S3 root's bucket name and region).
//
// Made with new for the folder and shown with presentAsSheet on its storage window;
// it owns itself from then on (StorageItemSheet). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "storage/FolderOption.h"
#include "storagewindow/StorageItemSheet.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CreateFolderViewController final : public StorageItemSheet {
    Q_OBJECT
public:
    // Gap between option rows, below the last one, and between a row's label and pop-up.
    static constexpr int OPTION_ROW_SPACING = 8;

    explicit CreateFolderViewController(std::shared_ptr<StorageItem> storageItem);

    // Child widgets, each with its field's name as objectName.
    QLabel* titleLabel;
    QLabel* folderNameLabel;
    QLineEdit* folderNameTextField;  // taken as typed: nothing trimmed or checked
    QWidget* optionsView;            // the option rows, the first parameter on top
    QPushButton* createButton;
    QPushButton* cancelButton;

    // The texts, and the option rows afresh from the item's FolderOption.
    void updateTexts();

protected:
    void updateControls() override;
    QWidget* editingField() const override;
    void willClose() override;

private:
    using OptionValueGetter = std::function<FolderOption::Value(const FolderOption::Parameter&)>;

    void buildOptionRows(const std::vector<FolderOption::Parameter>& parameters);
    void commit();

    // One per parameter, in parameter order; one without a list answers no index.
    std::vector<OptionValueGetter> m_optionValueGetters;
    std::vector<QComboBox*> m_optionControls;
};
