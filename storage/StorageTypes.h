// The small enumerations and byte types of the storage model. Plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The operation that currently runs on an item, or none (`normal`).
enum class StorageItemState : int {
    normal = 0,
    creating = 1,
    deleting = 2,
    uploading = 3,
    renaming = 4,
};

// An item's access; compared for equality only.
enum class StoragePermission : int {
    private_ = 0,  // a trailing underscore: "private" is a keyword
    public_ = 1,
};

// A queued request's state; the raw values are fixed.
enum class StorageRequestState : int {
    waiting = 0,
    processing = 1,
    completed = 2,
    failed = 3,
    canceled = 4,
};

// The answer to an overwrite confirmation.
enum class OverwriteConfirmResult : int {
    both = 0,  // keep both
    abort = 1,
    overwrite = 2,
};

// The enumeration of a raw value, or none outside its range.
constexpr std::optional<StorageItemState> makeStorageItemState(int rawValue)
{
    if (rawValue < 0 || rawValue > static_cast<int>(StorageItemState::renaming))
        return std::nullopt;
    return static_cast<StorageItemState>(rawValue);
}
constexpr std::optional<StoragePermission> makeStoragePermission(int rawValue)
{
    if (rawValue < 0 || rawValue > static_cast<int>(StoragePermission::public_))
        return std::nullopt;
    return static_cast<StoragePermission>(rawValue);
}
constexpr std::optional<StorageRequestState> makeStorageRequestState(int rawValue)
{
    if (rawValue < 0 || rawValue > static_cast<int>(StorageRequestState::canceled))
        return std::nullopt;
    return static_cast<StorageRequestState>(rawValue);
}

// The bytes that travel through the storage streams (the S3 framework's byte types).
using StorageBytes = std::vector<std::uint8_t>;
using StorageByteView = std::span<const std::uint8_t>;
