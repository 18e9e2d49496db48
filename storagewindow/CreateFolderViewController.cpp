#include "storagewindow/CreateFolderViewController.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "storage/StorageItem.h"
#include "storage/StorageRequest.h"

namespace {

constexpr int NAME_FIELD_MIN_WIDTH = 240;

}  // namespace

CreateFolderViewController::CreateFolderViewController(std::shared_ptr<StorageItem> storageItem)
    : StorageItemSheet(std::move(storageItem))
    , titleLabel(makeLabel(this, "titleLabel", true))
    , folderNameLabel(makeLabel(this, "folderNameLabel"))
    , folderNameTextField(new QLineEdit(this))
    , optionsView(new QWidget(this))
    , createButton(new QPushButton(this))
    , cancelButton(new QPushButton(this))
{
    folderNameTextField->setObjectName("folderNameTextField");
    folderNameTextField->setMinimumWidth(NAME_FIELD_MIN_WIDTH);
    optionsView->setObjectName("optionsView");
    optionsView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    createButton->setObjectName("createButton");
    cancelButton->setObjectName("cancelButton");

    auto* optionRows = new QVBoxLayout(optionsView);
    optionRows->setContentsMargins(0, 0, 0, 0);
    optionRows->setSpacing(OPTION_ROW_SPACING);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(OPTION_ROW_SPACING);
    nameRow->addWidget(folderNameLabel);
    nameRow->addWidget(folderNameTextField, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addLayout(nameRow);
    layout->addWidget(optionsView);
    layout->addLayout(makeButtonRow(folderNameTextField, createButton, cancelButton));
    connect(createButton, &QPushButton::clicked, this, [this] { commit(); });

    updateTexts();
    updateControls();
    folderNameTextField->setFocus(Qt::OtherFocusReason);
}

void CreateFolderViewController::updateTexts()
{
    for (QWidget* row : optionsView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete row;
    m_optionValueGetters.clear();
    m_optionControls.clear();

    const auto option = m_storageItem->folderOption();
    if (option) {
        titleLabel->setText(QString::fromStdString(option->title));
        folderNameLabel->setText(QString::fromStdString(option->folderNameTitle));
        buildOptionRows(option->parameters);
    } else {
        titleLabel->setText(text(StringID::createFolderTitle));
        folderNameLabel->setText(text(StringID::createFolderNameTitle));
        buildOptionRows({});
    }
    setWindowTitle(titleLabel->text());
    createButton->setText(text(StringID::createFolderCreateButtonTitle));
    cancelButton->setText(text(StringID::cancelButtonTitle));
}

void CreateFolderViewController::buildOptionRows(const std::vector<FolderOption::Parameter>& parameters)
{
    auto* rows = static_cast<QVBoxLayout*>(optionsView->layout());
    for (const FolderOption::Parameter& parameter : parameters) {
        if (!parameter.list) {
            // Nothing to choose from: no row, and the request gets no index for it.
            m_optionValueGetters.push_back(
                [](const FolderOption::Parameter& p) { return FolderOption::Value{p.type, std::nullopt}; });
            continue;
        }
        auto* row = new QWidget(optionsView);
        auto* label = makeLabel(row, "optionLabel");
        label->setText(QString::fromStdString(parameter.name));
        auto* popup = new QComboBox(row);
        popup->setObjectName("optionPopUp");
        for (const std::string& item : parameter.list->items)
            popup->addItem(QString::fromStdString(item));
        popup->setCurrentIndex(parameter.list->default_);

        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(OPTION_ROW_SPACING);
        rowLayout->addWidget(label, 0, Qt::AlignVCenter);
        rowLayout->addWidget(popup, 1, Qt::AlignVCenter);
        rows->addWidget(row);

        m_optionValueGetters.push_back([popup = QPointer<QComboBox>(popup)](const FolderOption::Parameter& p) {
            const int index = popup ? popup->currentIndex() : -1;
            return FolderOption::Value{p.type, index < 0 ? std::nullopt : std::optional<int>(index)};
        });
        m_optionControls.push_back(popup);
    }
    // The gap below the last row; none without rows, so the area takes no room.
    rows->setContentsMargins(0, 0, 0, m_optionControls.empty() ? 0 : OPTION_ROW_SPACING);
    optionsView->setVisible(!m_optionControls.empty());
}

void CreateFolderViewController::updateControls()
{
    const bool editing = !isRunning();
    createButton->setEnabled(editing && !folderNameTextField->text().isEmpty());
    folderNameTextField->setEnabled(editing);
    for (QComboBox* popup : m_optionControls)
        popup->setEnabled(editing);
}

QWidget* CreateFolderViewController::editingField() const
{
    return folderNameTextField;
}

void CreateFolderViewController::willClose()
{
    m_optionControls.clear();
}

void CreateFolderViewController::commit()
{
    if (isRunning() || folderNameTextField->text().isEmpty())
        return;
    // Asked again: the item's description may have changed since the sheet opened.
    const auto option = m_storageItem->folderOption();
    std::optional<std::vector<FolderOption::Value>> values;
    if (option) {
        values.emplace();
        for (std::size_t i = 0; i < option->parameters.size(); ++i) {
            const FolderOption::Parameter& parameter = option->parameters[i];
            values->push_back(i < m_optionValueGetters.size() ? m_optionValueGetters[i](parameter)
                                                              : FolderOption::Value{parameter.type, std::nullopt});
        }
    }
    run(m_storageItem->createFolderRequest(folderNameTextField->text().toStdString(), values));
}
