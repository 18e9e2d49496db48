#include "account/AccountFormControls.h"

#include <QVBoxLayout>

#include "lib/UT.h"

namespace accountform {

void layOut(QWidget* form, std::initializer_list<QWidget*> rows, QPushButton* passCodeButton, QPushButton* okButton)
{
    auto* layout = new QVBoxLayout(form);
    for (QWidget* row : rows)
        layout->addWidget(row);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(passCodeButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    layout->addLayout(buttons);
    layout->addStretch();
}

QString decodedSecret(const std::string& encoded)
{
    std::uint16_t salt = 0;
    return QString::fromStdString(UT::decode(encoded, salt).value_or(""));
}

std::string encodedSecret(const QLineEdit* field)
{
    return UT::encode(field->text().toStdString());
}

}  // namespace accountform

SegmentedControl::SegmentedControl(QWidget* parent, std::initializer_list<QString> labels) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    int id = 0;
    for (const QString& label : labels) {
        auto* button = new QPushButton(label, this);
        button->setCheckable(true);
        m_group.addButton(button, id++);
        layout->addWidget(button);
    }
    m_group.setExclusive(true);
    setSelectedSegment(0);
}

void SegmentedControl::setSelectedSegment(int segment)
{
    if (QAbstractButton* button = m_group.button(segment))
        button->setChecked(true);
}
