#include "application/ProcessType.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"

namespace {

constexpr const char* KEEP_IN_TASKBAR_PROPERTY = "quillmereKeepsTaskbarEntry";
// _NET_WM_STATE client message actions and source indication.
constexpr uint32_t NET_WM_STATE_REMOVE = 0;
constexpr uint32_t NET_WM_STATE_ADD = 1;
constexpr uint32_t SOURCE_APPLICATION = 1;
constexpr uint32_t MAX_STATE_ATOMS = 1024;

bool s_showDockIcon = false;

struct X11 {
    xcb_connection_t* connection = nullptr;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
};

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr), free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<X11> x11()
{
    if (QGuiApplication::platformName() != "xcb")
        return std::nullopt;
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!native || !native->connection())
        return std::nullopt;
    static X11 cached;
    if (cached.connection != native->connection()) {
        cached.connection = native->connection();
        cached.state = internAtom(cached.connection, "_NET_WM_STATE");
        cached.skipTaskbar = internAtom(cached.connection, "_NET_WM_STATE_SKIP_TASKBAR");
    }
    if (cached.state == XCB_ATOM_NONE || cached.skipTaskbar == XCB_ATOM_NONE)
        return std::nullopt;
    return cached;
}

bool takesPart(const QWidget* widget)
{
    if (!widget->isWindow() || widget->property(KEEP_IN_TASKBAR_PROPERTY).toBool())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// Before mapping a window its state is ours to write; Qt adds its own to what it finds.
void setStateOfUnmappedWindow(const X11& x, xcb_window_t window, bool skip)
{
    const auto cookie = xcb_get_property(x.connection, 0, window, x.state, XCB_ATOM_ATOM, 0, MAX_STATE_ATOMS);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(x.connection, cookie, nullptr), free);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    std::erase(atoms, x.skipTaskbar);
    if (skip)
        atoms.push_back(x.skipTaskbar);
    if (atoms.empty())
        xcb_delete_property(x.connection, window, x.state);
    else
        xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, window, x.state, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
    xcb_flush(x.connection);
}

// Once mapped, the window manager owns the state: ask it.
void requestStateOfMappedWindow(const X11& x, xcb_window_t window, bool skip)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, window), nullptr), free);
    if (!geometry)
        return;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x.state;
    message.data.data32[0] = skip ? NET_WM_STATE_ADD : NET_WM_STATE_REMOVE;
    message.data.data32[1] = x.skipTaskbar;
    message.data.data32[3] = SOURCE_APPLICATION;
    xcb_send_event(x.connection, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x.connection);
}

// Sees every window about to be shown; Qt sends the show event before it maps.
class TaskbarFilter : public QObject {
public:
    static void install()
    {
        static QPointer<TaskbarFilter> filter;
        if (!filter && qApp) {
            filter = new TaskbarFilter(qApp);
            qApp->installEventFilter(filter);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (takesPart(widget) && widget->testAttribute(Qt::WA_WState_Created))
            if (const auto x = x11())
                setStateOfUnmappedWindow(*x, xcb_window_t(widget->winId()), !s_showDockIcon);
        return false;
    }

private:
    using QObject::QObject;
};

}  // namespace

void setProcessType(bool showDockIcon)
{
    s_showDockIcon = showDockIcon;
    const auto x = x11();
    if (!x)
        return;
    TaskbarFilter::install();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (takesPart(widget) && widget->isVisible())
            requestStateOfMappedWindow(*x, xcb_window_t(widget->winId()), !showDockIcon);
}

bool processTypeShowsDockIcon() { return s_showDockIcon; }

void switchDockIcon(bool show, const std::function<void(bool)>& apply)
{
    standardUserDefaults().set(DEFAULTS_KEY_SHOWDOCKICON, show);
    apply(show);
}

void keepInTaskbar(QWidget* window) { window->setProperty(KEEP_IN_TASKBAR_PROPERTY, true); }
