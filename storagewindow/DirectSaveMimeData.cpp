#include "storagewindow/DirectSaveMimeData.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Longer addresses are cut; no local path comes near it.
constexpr uint32_t MAX_ADDRESS_BYTES = 64 * 1024;

template <class T>
using Reply = std::unique_ptr<T, decltype(&free)>;

xcb_connection_t* connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr), free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window Qt drags from: the XdndSelection's owner, when it is one of ours (an id
// from this connection's range), so nothing is ever written to another client's window.
xcb_window_t sourceWindow(xcb_connection_t* connection)
{
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom(connection, "XdndSelection")),
                                      nullptr),
        free);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (!reply || reply->owner == XCB_NONE || (reply->owner & ~setup->resource_id_mask) != setup->resource_id_base)
        return XCB_NONE;
    return reply->owner;
}

// The data whose suggested name went on the window last: the newest drag's.
QPointer<const DirectSaveMimeData>& newestPublished()
{
    static QPointer<const DirectSaveMimeData> data;
    return data;
}

}  // namespace

DirectSaveMimeData::DirectSaveMimeData(Handler handler) : m_handler(std::move(handler))
{
    // The data is made right before QDrag::exec, which takes the XdndSelection for the
    // source window; a zero timer runs inside exec's loop, before any drop.
    QTimer::singleShot(0, this, [this] { publishSuggestedName(); });
}

QUrl DirectSaveMimeData::parseAddress(const QByteArray& written)
{
    const QUrl address(QString::fromUtf8(written), QUrl::StrictMode);
    return address.isValid() ? address : QUrl();
}

void DirectSaveMimeData::publishSuggestedName() const
{
    xcb_connection_t* x = connection();
    const QByteArray name = QMimeData::retrieveData(TYPE, QMetaType(QMetaType::QByteArray)).toByteArray();
    if (!x || name.isEmpty())
        return;
    if (m_window == XCB_NONE)
        m_window = sourceWindow(x);
    if (m_window == XCB_NONE)
        return;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, m_window, atom(x, "XdndDirectSave0"), atom(x, "text/plain"), 8,
                        uint32_t(name.size()), name.constData());
    xcb_flush(x);
    newestPublished() = this;
}

QVariant DirectSaveMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType != TYPE || !m_handler)
        return QMimeData::retrieveData(mimeType, type);
    if (!m_answer) {
        QByteArray address;
        xcb_connection_t* x = connection();
        // Read where this drag's name went, not on whatever owns the selection now.
        if (x && m_window != XCB_NONE) {
            const Reply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(x,
                                       xcb_get_property(x, 0, m_window, atom(x, "XdndDirectSave0"),
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, MAX_ADDRESS_BYTES / 4),
                                       nullptr),
                free);
            if (reply && reply->format == 8)
                address = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
        }
        m_answer = m_handler(parseAddress(address));
        // A late target wrote over the newest drag's name: that drag's target reads it.
        if (const DirectSaveMimeData* newest = newestPublished(); newest && newest != this)
            newest->publishSuggestedName();
    }
    return QByteArray(1, char(*m_answer));
}
