#include "storage/LocalFileDeleteRequest.h"

#include <filesystem>

#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"

namespace fs = std::filesystem;

std::string LocalFileDeleteRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageDeleteRequest,
                                          {{"@TARGET", m_path}});
}

void LocalFileDeleteRequest::execute(Completion completion)
{
    if (m_executed)
        return;
    m_executed = true;
    applicationLog(std::string(LOG_LOCALFILE) + ":delete folder " + m_path, Logger::LogLevel::debug);
    std::optional<StorageError> error;
    std::error_code ec;
    // remove_all takes a link itself and does not follow it; it answers success for a
    // missing path, which is an error here.
    if (!fs::exists(fs::symlink_status(m_path, ec)))
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    else
        fs::remove_all(m_path, ec);
    if (ec)
        error = StorageError(StorageError::Code::fileCreationError, ec.message());
    auto self = std::static_pointer_cast<LocalFileDeleteRequest>(shared_from_this());
    platform::DispatchQueue::main()->async([self, error, completion = std::move(completion)] {
        self->m_completed = true;
        if (completion)
            completion(error);
    });
}
