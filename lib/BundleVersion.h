// The application's version and build number, from the bundle's information file.
// Static operations only; nothing is cached; any thread.
#pragma once

#include <string>

class BundleVersion {
public:
    BundleVersion() = delete;

    // "CFBundleShortVersionString", or the empty text.
    static std::string shortVersion();
    // "CFBundleVersion", or the empty text.
    static std::string build();
    // The text value of `key` in the information file; the empty text when it is
    // absent or not a text.
    static std::string string(const std::string& key);
};
