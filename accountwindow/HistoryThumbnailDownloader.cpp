#include "accountwindow/HistoryThumbnailDownloader.h"

#include <QFile>
#include <QString>

#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/Path.h"
#include "lib/SystemInfos.h"
#include "platform/Dispatch.h"
#include "storage/LocalFileStorageWriteStream.h"
#include "storage/StorageItem.h"
#include "storage/StorageRequest.h"

namespace {

constexpr const char* THUMBNAIL_EXTENSION = ".dat";
constexpr const char* TEMPORARY_EXTENSION = ".tmp";

bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

// The text after the last "/": the whole text without one, empty after a trailing one.
std::string lastComponent(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

QString fileName(const std::string& path)
{
    return QString::fromStdString(path);
}

}  // namespace

std::optional<std::string> HistoryThumbnailDownloader::thumbnailFilePath(std::string_view historyID,
                                                                         bool createFolder)
{
    if (!isPlainName(historyID))
        return std::nullopt;
    const std::string folder = SystemInfos::applicationDataPath() + HISTORY_FOLDER + THUMBNAILS_FOLDER;
    if (createFolder)
        SystemInfos::createDirectory(folder);
    return Path::join(folder, historyID) + THUMBNAIL_EXTENSION;
}

HistoryThumbnailDownloader::HistoryThumbnailDownloader(std::weak_ptr<HisotryThumbnailDownloaderAccessor> accessor,
                                                       std::shared_ptr<History> history)
    : m_accessor(std::move(accessor)), m_history(std::move(history))
{
}

void HistoryThumbnailDownloader::start(Completion completion)
{
    m_completion = std::move(completion);
    const std::string remotePath = m_history->remotePath.value_or("");
    applicationLog(std::string(LOG) + ":download thumbnail image" + " " + lastComponent(remotePath),
                   Logger::LogLevel::information);
    applicationLog(std::string(LOG) + ":download thumbnail image " + remotePath, Logger::LogLevel::debug);

    const auto path = thumbnailFilePath(m_history->id(), true);
    const auto accessor = m_accessor.lock();
    if (!path || !accessor) {
        fail(StorageError(StorageError::Code::networkError, ""));
        return;
    }
    accessor->internalStorageItem(
        m_history->accountID,
        [self = shared_from_this(), path = *path](std::shared_ptr<StorageItem> item,
                                                  std::optional<StorageError> error) {
            self->didGetItem(item, error, path);
        });
}

void HistoryThumbnailDownloader::didGetItem(const std::shared_ptr<StorageItem>& item,
                                            const std::optional<StorageError>& error, const std::string& path)
{
    // An accessor that answers twice is heard once.
    if (!m_completion)
        return;
    if (error) {
        fail(*error);
        return;
    }
    if (!item || !m_history->thumbnailPath) {
        fail(StorageError(StorageError::Code::networkError, ""));
        return;
    }
    const auto stream = std::make_shared<LocalFileStorageWriteStream>(path + TEMPORARY_EXTENSION, std::nullopt);
    const auto request = item->downloadRequest(*m_history->thumbnailPath, stream, Path::lastComponents(path, 3), false);
    request->execute([self = shared_from_this(), stream, path](std::optional<StorageError> error) {
        self->didDownload(error, stream, path);
    });
}

void HistoryThumbnailDownloader::didDownload(const std::optional<StorageError>& error,
                                             const std::shared_ptr<LocalFileStorageWriteStream>& stream,
                                             const std::string& path)
{
    if (!m_completion)
        return;
    // On failure the stream stays unclosed; released, it drops its partial file.
    if (error) {
        fail(*error);
        return;
    }
    stream->closeFile();
    // QFile::rename refuses to replace an existing file.
    if (!QFile::rename(fileName(path + TEMPORARY_EXTENSION), fileName(path))) {
        fail(StorageError(StorageError::Code::networkError, ""));
        return;
    }
    finish(true, std::nullopt);
}

void HistoryThumbnailDownloader::fail(const StorageError& error)
{
    finish(false, error);
}

void HistoryThumbnailDownloader::finish(bool success, std::optional<StorageError> error)
{
    if (!m_completion)
        return;
    Completion completion = std::move(*m_completion);
    m_completion.reset();
    // Through the main queue, so that the caller never hears back inside start().
    platform::DispatchQueue::main()->async(
        [self = shared_from_this(), completion = std::move(completion), success, error = std::move(error)] {
            completion(success);
            if (error)
                applicationLog(std::string(LOG) + ":download thumbnail image failed "
                                   + self->m_history->remotePath.value_or("") + " (" + error->description() + ")",
                               Logger::LogLevel::error);
        });
}
