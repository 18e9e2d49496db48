#include "storage/LocalFileDeleteRequest.h"

#include <filesystem>

#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"

namespace fs = std::filesystem;

std::string LocalFileDeleteRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageDeleteRequest,
                                          {{"@TARGET", m_path}});
}

std::optional<StorageError> LocalFileDeleteRequest::run()
{
    applicationLog(std::string(LOG_LOCALFILE) + ":delete folder " + m_path, Logger::LogLevel::debug);
    std::error_code ec;
    // remove_all takes a link itself and does not follow it; it answers success for a
    // missing path, which is an error here.
    if (!fs::exists(fs::symlink_status(m_path, ec)))
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    else if (m_onlyWhenEmpty)
        fs::remove(m_path, ec);  // a folder with anything in it stays: "Directory not empty"
    else
        fs::remove_all(m_path, ec);
    if (ec)
        return StorageError(StorageError::Code::fileCreationError, ec.message());
    return std::nullopt;
}
