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
//
// Ownership: the QDrag that carries it (Qt owns the drag until the target finished).
// Main thread only.
#pragma once

#include <QMimeData>
#include <QString>
#include <functional>
#include <optional>

class QUrl;

class DirectSaveMimeData : public QMimeData {
    Q_OBJECT
public:
    static inline const QString TYPE = QStringLiteral("XdndDirectSave0");
    enum class Answer : char { done = 'S', fallback = 'F', error = 'E' };
    // Gets the address the target wrote (empty when none could be read).
    using Handler = std::function<Answer(const QUrl& address)>;

    explicit DirectSaveMimeData(Handler handler);

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    // Puts the suggested name on the drag's source window.
    void publishSuggestedName() const;

    Handler m_handler;
    mutable std::optional<Answer> m_answer;
};
