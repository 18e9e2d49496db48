// Writes a transfer's bytes into one local file.
//
// The bytes go into a hidden temporary sibling in the destination's folder, which
// close() moves over the destination in one rename once everything is written and
// synced: until then an old file at the path stays as it was, and after a cancel or a
// failure nothing is left but that old file. A folder at the path is never removed:
// the first write fails with fileCreationError and the folder stays.
//
// While it is written the file carries the type code 'brok' in the extended attribute
// TYPE_CODE_ATTRIBUTE (where the file system allows it); close sets it back to the code
// the new file had (0: none). With a size, the file's progress is published through
// FileProgressPublisher.
//
// Ownership: whoever drives it (a stream copy); dropping a stream that was never
// closed successfully cancels it. Threads: driven from one worker thread at a time;
// m_mutex guards the state, never a file call on the data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lib/Mutex.h"
#include "storage/FileProgressPublisher.h"
#include "storage/StorageWriteStream.h"

class LocalFileStorageWriteStream final : public StorageWriteStream {
public:
    static constexpr const char* TYPE_CODE_ATTRIBUTE = "user.quillmere.typecode";
    // 'brok' packed big-endian.
    static constexpr std::uint32_t TYPE_CODE_BEING_WRITTEN = 0x62726F6B;

    // `size` is what the creator expects to write; with one, a progress is published.
    LocalFileStorageWriteStream(std::string path, std::optional<std::uint64_t> size);
    ~LocalFileStorageWriteStream() override;
    LocalFileStorageWriteStream(const LocalFileStorageWriteStream&) = delete;
    LocalFileStorageWriteStream& operator=(const LocalFileStorageWriteStream&) = delete;

    std::optional<StorageError> lastError() const override;
    // The first write opens the file (an empty write too); false once canceled or when
    // the file cannot be made or written, lastError() tells why.
    bool write(StorageByteView data) override;
    void close() override { closeFile(); }
    void cancel() override { cancelFile(); }

    // Moves the written file into place. When that fails, the file is dropped and
    // lastError() tells why.
    void closeFile();
    // Drops what was written; once only.
    void cancelFile();

    const std::string& path() const { return m_path; }

private:
    // With the lock held.
    void openFile();
    void failLocked(const std::string& message);

    const std::string m_path;
    const std::optional<std::uint64_t> m_size;
    std::optional<std::uint32_t> m_orgTypeCode;
    mutable Mutex m_mutex;
    bool m_cancel = false;
    int m_file = -1;
    std::string m_temporaryPath;
    bool m_succeeded = false;
    std::optional<StorageError> m_lastError;
    std::shared_ptr<FileProgress> m_progress;
    std::uint64_t m_completed = 0;
};
