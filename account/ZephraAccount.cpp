#include "account/ZephraAccount.h"

#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/StandardUserDefaults.h"
#include "vellumcrate/VellumcrateAddress.h"

#ifndef ZEPHRA_BUILD_END_POINT_URL
#error "the build names the Zephra endpoint (CMake cache variable ZEPHRA_END_POINT_URL)"
#endif

ZephraAccount::ZephraAccount(std::string id)
    : S3AccountBase(std::move(id)), ZEPHRA_END_POINT_URL(endPointURL(logTitle()))
{
}

ZephraAccount::ZephraAccount(const AccountConfig& config)
    : S3AccountBase(config), ZEPHRA_END_POINT_URL(endPointURL(logTitle()))
{
    readConfig(config);
}

std::string ZephraAccount::logTitle() const
{
    return "zph-storage-account:" + m_id + " ";
}

void ZephraAccount::activate()
{
    applicationLog(logTitle() + "activate", Logger::LogLevel::debug);
}

void ZephraAccount::deactivate()
{
    applicationLog(logTitle() + "deactivate", Logger::LogLevel::debug);
}

std::string ZephraAccount::endPointURL(const std::string& logTitle)
{
    const auto setting = standardUserDefaults().string(DEFAULTS_KEY_ZEPHRAENDPOINTURL);
    if (!setting)
        return ZEPHRA_BUILD_END_POINT_URL;
    if (VellumcrateAddress::isServiceAddress(*setting))
        return *setting;
    applicationLog(logTitle + "ignored " + DEFAULTS_KEY_ZEPHRAENDPOINTURL + " \"" + *setting +
                       "\": neither https nor http on this machine",
                   Logger::LogLevel::warning);
    return ZEPHRA_BUILD_END_POINT_URL;
}
