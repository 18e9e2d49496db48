// Drag data that file managers speaking the X Direct Save protocol (XDS, type
// XdndDirectSave0: Thunar, PCManFM) can drop into a folder. What is stored under the
// type is the suggested file name; once QDrag::exec runs, it goes into the
// XdndDirectSave0 property of the drag's source window. At the drop such a target
// writes the file's full address into that property and requests the type; the
// handler gets the address and its answer goes back: "S" done, "F" fall back, "E"
// error. A repeated request gets the first answer without running the handler again.
//
// Qt has no XDS support: the property goes on the window through Qt's xcb connection.
// The source window is the owner of the XdndSelection, which Qt takes inside
// QDrag::exec; on another platform the type is offered and every request answers "E".
// Qt drags from one window for every drag: a target that asks late (its drop came
// before a newer drag started) has written over the newer drag's suggested name, so
// the name is put back once the late request is answered.
//
// Ownership: the QDrag that carries it (Qt owns the drag until the target finished).
// Main thread only.
#pragma once

#include <QMimeData>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QUrl;

class DirectSaveMimeData : public QMimeData {
    Q_OBJECT
public:
    static inline const QString TYPE = QStringLiteral("XdndDirectSave0");
    enum class Answer : char { done = 'S', fallback = 'F', error = 'E' };
    // Gets the address the target wrote (empty when none could be read or it did not
    // parse).
    using Handler = std::function<Answer(const QUrl& address)>;

    explicit DirectSaveMimeData(Handler handler);

    // The address as a target wrote it, parsed strictly: one that does not parse (an
    // unencoded space, a trailing newline or NUL) is the empty address.
    static QUrl parseAddress(const QByteArray& written);

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    // Puts the suggested name on the drag's source window, found the first time.
    void publishSuggestedName() const;

    Handler m_handler;
    mutable std::optional<Answer> m_answer;
    // The window the name went on, where this drag's target writes its address.
    mutable std::uint32_t m_window = 0;
};
