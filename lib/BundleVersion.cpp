#include "lib/BundleVersion.h"

#include "platform/Bundle.h"

std::string BundleVersion::shortVersion()
{
    return string("CFBundleShortVersionString");
}

std::string BundleVersion::build()
{
    return string("CFBundleVersion");
}

std::string BundleVersion::string(const std::string& key)
{
    return platform::Bundle::infoString(key).value_or(std::string());
}
