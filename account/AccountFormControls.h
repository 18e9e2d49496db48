// Small builders shared by the account forms: controls named after their outlets.
#pragma once

#include <QLineEdit>
#include <QWidget>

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

}  // namespace accountform
