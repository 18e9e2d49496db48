/*
 * Checks, case by case, that KeyCode::character gives the uppercase character of the pressed key
 * whatever the modifiers or the event's text, and gives nothing for keys that carry no character.
 * Control-modified presses appear both with control-character text and with empty text, so the
 * expected result cannot come from the text alone. Modifier-only, dead, arrow and forward-delete
 * keys all expect std::nullopt.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "lib/KeyCode.h"

TEST(KeyCode, CharacterIgnoresModifiersAndCase)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // An empty optional means the key must produce no character. The accented case shows that
        // a combining mark in the text is expected to survive the uppercasing.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"Ctrl+w", Qt::Key_W, Qt::ControlModifier, QString(QChar(0x17)), "W"},
        {"Ctrl+w without text", Qt::Key_W, Qt::ControlModifier, "", "W"},
        {"Shift+W", Qt::Key_W, Qt::ShiftModifier, "W", "W"},
        {"Shift+Ctrl+W", Qt::Key_W, Qt::ShiftModifier | Qt::ControlModifier, QString(QChar(0x17)), "W"},
        {"w", Qt::Key_W, Qt::NoModifier, "w", "W"},
        {"[", Qt::Key_BracketLeft, Qt::NoModifier, "[", "["},
        {"Ctrl+[", Qt::Key_BracketLeft, Qt::ControlModifier, QString(QChar(0x1b)), "["},
        {"sharp s", Qt::Key_ssharp, Qt::NoModifier, QString::fromUtf8("ß"), "S"},
        {"e with combining accent", Qt::Key_E, Qt::NoModifier, QString::fromUtf8("e\u0301"), QString::fromUtf8("E\u0301")},
        {"Alt+a", Qt::Key_A, Qt::AltModifier, "a", "A"},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", std::nullopt},
        {"dead key", Qt::Key_Dead_Acute, Qt::NoModifier, "", std::nullopt},
        {"left arrow", Qt::Key_Left, Qt::NoModifier, "", std::nullopt},
        {"forward delete", Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(KeyCode::character(event), c.expected);
    }
}
