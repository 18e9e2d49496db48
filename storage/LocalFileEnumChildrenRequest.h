// Lists one local folder into new child items. Names that begin with "." are hidden
// from what a window shows, never from a copy, move or delete, which list every entry.
// Links are followed: a link to a folder lists as a folder, a link to a file with its
// target's size and date, so its bytes copy whole; a dangling link keeps its own. An
// entry that vanishes while the folder is read is skipped; a folder that cannot be
// read is an error, never a short list.
//
// Threads: main thread, except the reading, which runs on the global queue. The
// completion replaces the item's children in every case (an empty list on failure);
// an every-entry listing keeps its dot names out of children() (see everyChildren()).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/LocalFileStorageItem.h"
#include "storage/StorageRequest.h"

class LocalFileEnumChildrenRequest final : public StorageRequest {
public:
    struct Entry {
        std::string name;
        bool isFolder = false;
        std::uint64_t size = 0;
        std::optional<StorageItem::Date> date;
    };
    struct Listing {
        std::vector<Entry> entries;
        std::optional<StorageError> error;
    };

    // `everyEntry`: dot names too.
    LocalFileEnumChildrenRequest(std::string path, std::shared_ptr<LocalFileStorageItem> storageItem,
                                 bool everyEntry = false)
        : m_path(std::move(path)), m_storageItem(std::move(storageItem)), m_everyEntry(everyEntry)
    {
    }

    // Reads the folder. `beforeAttributes` runs for each listed name between reading
    // the names and the entry's attributes (tests remove entries there).
    static Listing readFolder(const std::string& path,
                              const std::function<void(const std::string& name)>& beforeAttributes = {},
                              bool everyEntry = false);

    // The text of storageEnumChildrenRequest with "@TARGET" the folder's name.
    std::string title() const override;
    double progress() const override { return m_completed ? 100.0 : 0.0; }
    void execute(Completion completion) override;
    void cancel() override {}

private:
    const std::string m_path;
    const std::shared_ptr<LocalFileStorageItem> m_storageItem;
    const bool m_everyEntry;
    bool m_executed = false;
    bool m_completed = false;
};
