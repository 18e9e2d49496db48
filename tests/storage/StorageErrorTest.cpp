#include <gtest/gtest.h>

#include "storage/StorageError.h"

namespace {

using Code = StorageError::Code;

TEST(StorageErrorTest, CodeFromRawValue)
{
    const std::vector<std::pair<int, std::optional<Code>>> rows = {
        {-1, std::nullopt},
        {0, Code::nothing},
        {1, Code::canceled},
        {2, Code::loginFailed},
        {3, Code::invalidSession},
        {4, Code::quotaExceeded},
        {5, Code::networkError},
        {6, Code::fileCreationError},
        {7, Code::invalidPath},
        {8, Code::fileOrFolderRemoved},
        {9, Code::duplicateNewName},
        {10, std::nullopt},
    };
    for (const auto& [raw, code] : rows)
        EXPECT_EQ(StorageError::makeCode(raw), code) << raw;
}

}  // namespace
