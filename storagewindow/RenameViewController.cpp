#include "storagewindow/RenameViewController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"
#include "storage/StorageRequest.h"

namespace {

constexpr int NAME_FIELD_MIN_WIDTH = 240;

}  // namespace

RenameViewController::RenameViewController(std::shared_ptr<StorageItem> storageItem)
    : StorageItemSheet(std::move(storageItem))
    , titleLabel(makeLabel(this, "titleLabel", true))
    , currentNameLabel(makeLabel(this, "currentNameLabel"))
    , currentNameTextField(new QLineEdit(this))
    , newNameLabel(makeLabel(this, "newNameLabel"))
    , newNameTextField(new QLineEdit(this))
    , okButton(new QPushButton(this))
    , cancelButton(new QPushButton(this))
{
    currentNameTextField->setObjectName("currentNameTextField");
    currentNameTextField->setReadOnly(true);
    currentNameTextField->setFocusPolicy(Qt::ClickFocus);
    newNameTextField->setObjectName("newNameTextField");
    newNameTextField->setMinimumWidth(NAME_FIELD_MIN_WIDTH);
    okButton->setObjectName("okButton");
    cancelButton->setObjectName("cancelButton");

    auto* fields = new QGridLayout;
    fields->addWidget(currentNameLabel, 0, 0);
    fields->addWidget(currentNameTextField, 0, 1);
    fields->addWidget(newNameLabel, 1, 0);
    fields->addWidget(newNameTextField, 1, 1);
    fields->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addLayout(fields);
    layout->addLayout(makeButtonRow(newNameTextField, okButton, cancelButton));
    connect(okButton, &QPushButton::clicked, this, [this] { commit(); });

    currentNameTextField->setText(QString::fromStdString(m_storageItem->displayName()));
    newNameTextField->setText(currentNameTextField->text());
    newNameTextField->selectAll();
    newNameTextField->setFocus(Qt::OtherFocusReason);
    updateTexts();
    updateControls();
}

void RenameViewController::updateTexts()
{
    titleLabel->setText(text(StringID::renameTitle));
    currentNameLabel->setText(text(StringID::renameCurrentNameTitle));
    newNameLabel->setText(text(StringID::renameNewNameTitle));
    okButton->setText(text(StringID::renameButtonTitle));
    cancelButton->setText(text(StringID::cancelButtonTitle));
    setWindowTitle(titleLabel->text());
}

void RenameViewController::updateControls()
{
    const bool editing = !isRunning();
    const QString newName = newNameTextField->text();
    okButton->setEnabled(editing && !newName.isEmpty() &&
                         !StorageItemUtil::sameName(newName.toStdString(), currentNameTextField->text().toStdString()));
    newNameTextField->setEnabled(editing);
}

QWidget* RenameViewController::editingField() const
{
    return newNameTextField;
}

void RenameViewController::commit()
{
    if (isRunning() || !okButton->isEnabled())
        return;
    run(m_storageItem->renameRequest(newNameTextField->text().toStdString()));
}
