/*
 * Creates a local folder along with any missing parents, and reports success only when a folder
 * stands at the path afterwards.
 */
#include "storage/LocalFileCreateFolderRequest.h"

#include <filesystem>

#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"

namespace fs = std::filesystem;

std::string LocalFileCreateFolderRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageCreateFolderRequest,
                                          {{"@SRC", m_path}});
}

std::optional<StorageError> LocalFileCreateFolderRequest::run()
{
    applicationLog(std::string(LOG_LOCALFILE) + ":create folder " + m_path, Logger::LogLevel::debug);
    std::error_code ec;
    // The error lands in ec instead of being thrown; the is_directory check below decides the
    // outcome, so a folder that already existed counts as success.
    fs::create_directories(m_path, ec);
    std::error_code statusError;
    if (fs::is_directory(m_path, statusError))
        return std::nullopt;
    // A file in the way may leave no error behind: say what is wrong.
    const std::string message = ec ? ec.message() : std::make_error_code(std::errc::file_exists).message();
    // Every failure here is reported as fileCreationError.
    return StorageError(StorageError::Code::fileCreationError, message);
}
