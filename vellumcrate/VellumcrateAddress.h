// Which addresses the service client may send its requests and secrets to, and which
// pages it may hand to the desktop to open.
#pragma once

#include <string>

namespace VellumcrateAddress {

// An absolute https address, or an http one whose host is this machine (127.0.0.0/8,
// ::1, "localhost"): the service's answers carry tokens and secrets.
bool isServiceAddress(const std::string& text);
// An absolute http or https address with a host: a page for the browser. Other schemes
// (file:, javascript:, custom ones) would start local handlers.
bool isWebPage(const std::string& text);

}  // namespace VellumcrateAddress
