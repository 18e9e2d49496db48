// Small builders shared by the account forms: controls named after their outlets, the
// segmented control, the column layout, and the secrets' field forms.
#pragma once

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <string>

namespace accountform {

template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

inline QLineEdit* field(QWidget* parent, const char* name, bool secret = false)
{
    auto* field = named(new QLineEdit(parent), name);
    if (secret)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

// The form's rows top to bottom, then the pass-code button and OK in one row.
void layOut(QWidget* form, std::initializer_list<QWidget*> rows, QPushButton* passCodeButton, QPushButton* okButton);

// What a masked field shows of a stored secret: its decoding, or "" when it has none.
QString decodedSecret(const std::string& encoded);
// The stored form of a masked field's text: UT.encode without a salt.
std::string encodedSecret(const QLineEdit* field);

}  // namespace accountform

// A row of exclusive buttons, one per segment, whose ids are the segment indexes; one
// segment is always selected. Main thread only.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(QWidget* parent, std::initializer_list<QString> labels);

    int selectedSegment() const { return m_group.checkedId(); }
    void setSelectedSegment(int segment);
    QAbstractButton* segment(int index) const { return m_group.button(index); }

private:
    QButtonGroup m_group;
};
