#include "tests/storagewindow/XdsTestTarget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr uint32_t XDND_VERSION = 5;
constexpr int POLL_MS = 20;

template <class T>
using Reply = std::unique_ptr<T, decltype(&free)>;

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr),
        free);
    if (!reply || reply->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
}

}  // namespace

struct XdsTestTarget::X {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t aware, enter, position, status, leave, drop, finished, selection, typeList, copy, move, directSave, textPlain,
        answerProperty;
    xcb_window_t source = XCB_NONE;
    bool offersDirectSave = false;
    bool awaitingAnswer = false;
    Drop drop_;
    // A drop taken and held: its source and time.
    std::optional<std::pair<xcb_window_t, xcb_timestamp_t>> held;

    void send(xcb_atom_t type, std::initializer_list<uint32_t> data)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = source;
        message.type = type;
        int i = 0;
        for (const uint32_t value : data)
            message.data.data32[i++] = value;
        xcb_send_event(c, 0, source, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c);
    }
};

XdsTestTarget::XdsTestTarget(const QString& display, const QRect& place) : m_x(new X), m_place(place)
{
    X& x = *m_x;
    x.c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (!x.c || xcb_connection_has_error(x.c))
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    for (auto [atom, name] : std::initializer_list<std::pair<xcb_atom_t*, const char*>>{
             {&x.aware, "XdndAware"}, {&x.enter, "XdndEnter"}, {&x.position, "XdndPosition"},
             {&x.status, "XdndStatus"}, {&x.leave, "XdndLeave"}, {&x.drop, "XdndDrop"},
             {&x.finished, "XdndFinished"}, {&x.selection, "XdndSelection"}, {&x.typeList, "XdndTypeList"},
             {&x.copy, "XdndActionCopy"}, {&x.move, "XdndActionMove"}, {&x.directSave, "XdndDirectSave0"}, {&x.textPlain, "text/plain"},
             {&x.answerProperty, "XDS_TEST_ANSWER"}})
        *atom = intern(x.c, name);
    x.window = xcb_generate_id(x.c);
    // Override-redirect: placed exactly, with or without a window manager.
    const uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, x.window, screen->root, int16_t(place.x()), int16_t(place.y()),
                      uint16_t(place.width()), uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, x.window, x.aware, XCB_ATOM_ATOM, 32, 1, &XDND_VERSION);
    xcb_map_window(x.c, x.window);
    // A round trip: the window is mapped once the server answers.
    free(xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, x.window), nullptr));
    m_open = true;
    m_thread = std::thread([this] { run(); });
}

XdsTestTarget::~XdsTestTarget()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_x->c)
        xcb_disconnect(m_x->c);
    delete m_x;
}

void XdsTestTarget::setFolderAddress(const std::string& address)
{
    const std::lock_guard lock(m_mutex);
    m_folderAddress = address;
}

int XdsTestTarget::acceptedPositions() const
{
    const std::lock_guard lock(m_mutex);
    return m_acceptedPositions;
}

int XdsTestTarget::heldDrops() const
{
    const std::lock_guard lock(m_mutex);
    return m_heldDrops;
}

int XdsTestTarget::drops() const
{
    const std::lock_guard lock(m_mutex);
    return m_drops;
}

XdsTestTarget::Drop XdsTestTarget::lastDrop() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastDrop;
}

void XdsTestTarget::run()
{
    X& x = *m_x;
    pollfd descriptor{xcb_get_file_descriptor(x.c), POLLIN, 0};
    const auto action = [&] { return m_moves ? x.move : x.copy; };
    const auto finish = [&](bool accepted) {
        x.send(x.finished, {x.window, accepted ? 1u : 0u, accepted ? action() : xcb_atom_t(XCB_ATOM_NONE)});
        const std::lock_guard lock(m_mutex);
        m_lastDrop = x.drop_;
        ++m_drops;
        m_acceptedPositions = 0;
    };
    // Writes the address into the source's property and asks for the type.
    const auto ask = [&](xcb_timestamp_t time) {
        {
            const std::lock_guard lock(m_mutex);
            x.drop_.writtenAddress = m_folderAddress + x.drop_.suggestedName;
        }
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, x.source, x.directSave, x.textPlain, 8,
                            uint32_t(x.drop_.writtenAddress.size()), x.drop_.writtenAddress.data());
        xcb_convert_selection(x.c, x.window, x.selection, x.directSave, x.answerProperty, time);
        xcb_flush(x.c);
        x.awaitingAnswer = true;
    };
    while (!m_stop) {
        poll(&descriptor, 1, POLL_MS);
        if (x.held && m_goOn.exchange(false)) {
            x.source = x.held->first;
            ask(x.held->second);
            x.held.reset();
        }
        while (xcb_generic_event_t* raw = xcb_poll_for_event(x.c)) {
            const Reply<xcb_generic_event_t> event(raw, free);
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_NOTIFY && x.awaitingAnswer) {
                const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(raw);
                x.awaitingAnswer = false;
                if (notify->property != XCB_NONE) {
                    const std::string answer = readProperty(x.c, x.window, x.answerProperty);
                    if (!answer.empty())
                        x.drop_.answer = answer.front();
                }
                finish(true);
                continue;
            }
            if (type != XCB_CLIENT_MESSAGE)
                continue;
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(raw);
            const uint32_t* d = message->data.data32;
            if (message->type == x.enter) {
                x.source = d[0];
                std::vector<xcb_atom_t> types(d + 2, d + 5);
                if (d[1] & 1) {
                    const Reply<xcb_get_property_reply_t> list(
                        xcb_get_property_reply(
                            x.c, xcb_get_property(x.c, 0, x.source, x.typeList, XCB_ATOM_ATOM, 0, 256), nullptr),
                        free);
                    if (list && list->format == 32) {
                        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
                        types.assign(atoms, atoms + xcb_get_property_value_length(list.get()) / 4);
                    }
                }
                x.offersDirectSave = std::find(types.begin(), types.end(), x.directSave) != types.end();
            } else if (message->type == x.position) {
                // Accepts everywhere and asks for every move.
                x.send(x.status, {x.window, x.offersDirectSave ? 3u : 2u, 0, 0, x.offersDirectSave ? action() : 0u});
                const std::lock_guard lock(m_mutex);
                m_acceptedPositions += x.offersDirectSave;
            } else if (message->type == x.leave) {
                x.source = XCB_NONE;
            } else if (message->type == x.drop) {
                x.drop_ = Drop();
                if (!x.offersDirectSave) {
                    finish(false);
                    continue;
                }
                x.drop_.suggestedName = readProperty(x.c, x.source, x.directSave);
                if (m_holds) {
                    x.held = {x.source, d[2]};
                    const std::lock_guard lock(m_mutex);
                    ++m_heldDrops;
                    m_acceptedPositions = 0;
                    continue;
                }
                ask(d[2]);
            }
        }
    }
}
