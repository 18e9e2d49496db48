/*
 * Turns an action into its case name, and a record into one line of text built from its action,
 * room and path.
 */
#include "storage/VellumcrateNotify.h"

const char* name(VellumcrateNotify::Action action)
{
    switch (action) {
    case VellumcrateNotify::Action::download: return "download";
    case VellumcrateNotify::Action::put: return "put";
    case VellumcrateNotify::Action::delete_: return "delete";
    case VellumcrateNotify::Action::message: return "message";
    }
    // Reached only for a value outside the four cases, which reads as a message.
    return "message";
}

std::string VellumcrateNotify::description() const
{
    return std::string("action=") + name(action) + " room=" + room + " path=" + path.value_or("nil");
}
