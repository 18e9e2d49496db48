// Local files and items for the local storage tests: file helpers, and the items
// from the root down to an existing folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include "storage/LocalFileStorageItem.h"

namespace testsupport {

inline void writeFile(const std::filesystem::path& path, const StorageBytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline StorageBytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return StorageBytes(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
inline std::vector<std::string> names(const std::filesystem::path& folder)
{
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
}


// The items from the root down to an existing local folder; the chain keeps its
// parents alive.
class ItemChain {
public:
    explicit ItemChain(const std::filesystem::path& folder)
    {
        m_items.push_back(std::make_shared<LocalFileStorageRootItem>());
        for (const auto& part : std::filesystem::relative(folder, "/")) {
            m_items.push_back(
                std::make_shared<LocalFileStorageItem>(m_items.back(), true, part.string(), std::nullopt, std::nullopt));
        }
    }
    std::shared_ptr<LocalFileStorageItem> folder() const { return m_items.back(); }

private:
    std::vector<std::shared_ptr<LocalFileStorageItem>> m_items;
};

}  // namespace testsupport
