#include "storage/LocalFileCreateFolderRequest.h"

#include <filesystem>

#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"

namespace fs = std::filesystem;

std::string LocalFileCreateFolderRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageCreateFolderRequest,
                                          {{"@SRC", m_path}});
}

void LocalFileCreateFolderRequest::execute(Completion completion)
{
    if (m_executed)
        return;
    m_executed = true;
    applicationLog(std::string(LOG_LOCALFILE) + ":create folder " + m_path, Logger::LogLevel::debug);
    std::error_code ec;
    fs::create_directories(m_path, ec);
    std::optional<StorageError> error;
    std::error_code statusError;
    if (!fs::is_directory(m_path, statusError)) {
        // A file in the way may leave no error behind: say what is wrong.
        const std::string message = ec ? ec.message() : std::make_error_code(std::errc::file_exists).message();
        error = StorageError(StorageError::Code::fileCreationError, message);
    }
    auto self = std::static_pointer_cast<LocalFileCreateFolderRequest>(shared_from_this());
    platform::DispatchQueue::main()->async([self, error, completion = std::move(completion)] {
        self->m_completed = true;
        if (completion)
            completion(error);
    });
}
