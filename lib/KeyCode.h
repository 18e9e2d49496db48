// Key facts the keyboard handling needs: the character a key stands for whatever the
// modifiers and the letter case, and the keys that have no character. Main thread.
#pragma once

#include <QString>
#include <Qt>
#include <optional>

class QKeyEvent;

class KeyCode {
public:
    KeyCode() = delete;

    // Compared with QKeyEvent::key().
    static constexpr int forwardDelete = Qt::Key_Delete;
    static constexpr int rightArrow = Qt::Key_Right;
    static constexpr int leftArrow = Qt::Key_Left;

    // The first user-perceived character of the key's text upper-cased (Shift applies,
    // Control, Alt and Meta do not); none when the key has no character.
    static std::optional<QString> character(const QKeyEvent& event);
};
