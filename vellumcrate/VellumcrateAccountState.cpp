/*
 * Reads, writes and deletes one account's last notification id per bucket as a JSON file. The
 * file's path is fixed at construction from the account ID, and the constructor reads the file at
 * once. save() rebuilds the whole object from the map and replaces the file, so entries dropped
 * from the map also leave the file.
 */
#include "vellumcrate/VellumcrateAccountState.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "lib/JSON.h"
#include "lib/Logger.h"
#include "lib/Path.h"
#include "lib/SystemInfos.h"
#include "platform/FileIO.h"

namespace {

std::string stateFilePath(const std::string& accountID)
{
    // Makes the folder before the path is built; the result of createDirectory is taken as the
    // folder.
    const std::string folder =
        SystemInfos::createDirectory(SystemInfos::applicationDataPath() + VellumcrateAccountState::FOLDER);
    return Path::join(folder, accountID + VellumcrateAccountState::FILE_EXTENSION);
}

void log(const std::string& text, Logger::LogLevel level)
{
    applicationLog(std::string(VellumcrateAccountState::logTitle) + ":" + text, level);
}

}  // namespace

VellumcrateAccountState::VellumcrateAccountState(std::string accountID)
    : m_accountID(std::move(accountID)), m_filePath(stateFilePath(m_accountID))
{
    load();
}

void VellumcrateAccountState::load()
{
    const auto content = platform::readFile(m_filePath);
    if (!content)
        return;
    log("load from " + m_filePath, Logger::LogLevel::debug);
    try {
        const JSON json(*content);
        const JSON ids = json.member(JSON_LAST_NOTIFICATION_ID);
        // Every member of the object is read as an integer; the first value that is no integer
        // throws and keeps only the entries read before it.
        for (const std::string& name : ids.keys())
            m_lastNotifacionID[name] = ids.member(name).int_();
    } catch (const JSON::Error& error) {
        log(m_accountID + " load failed " + error.description(), Logger::LogLevel::error);
    }
}

void VellumcrateAccountState::save()
{
    log("save to " + m_filePath, Logger::LogLevel::debug);
    std::string bytes;
    try {
        bytes = nlohmann::json{{JSON_LAST_NOTIFICATION_ID, nlohmann::json(m_lastNotifacionID)}}.dump();
    } catch (const nlohmann::json::exception&) {
        // A name that is no UTF-8 cannot be written; the old file stays.
        return;
    }
    platform::replaceFile(m_filePath, bytes);
}

void VellumcrateAccountState::removeFile()
{
    std::error_code ignored;
    // The error_code overload does not throw, so a missing or undeletable file is simply ignored.
    std::filesystem::remove(m_filePath, ignored);
}

std::optional<std::int64_t> VellumcrateAccountState::lastNotificationID(const std::string& bucketName) const
{
    const auto found = m_lastNotifacionID.find(bucketName);
    if (found == m_lastNotifacionID.end())
        return std::nullopt;
    return found->second;
}
