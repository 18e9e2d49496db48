#pragma once

#include "lib/BundleIdentifier.h"
#include "platform/UserDefaults.h"

// The user defaults of the application's own domain (its bundle identifier).
inline platform::UserDefaults& standardUserDefaults()
{
    static const auto defaults = platform::UserDefaults::forDomain(applicationBundleIdentifier);
    return *defaults;
}
