// One entry of a folder listing. A plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Bucketry/S3Types.h"

struct S3File {
    bool isDirectory = false;
    std::string name;                     // inside the listed folder, no trailing "/"
    std::optional<std::uint64_t> size;    // absent for folders
    std::optional<S3Date> modified;       // absent for folders and unreadable dates

    S3File() = default;
    S3File(bool isDirectory, std::string name, std::optional<std::uint64_t> size = std::nullopt,
           std::optional<S3Date> modified = std::nullopt)
        : isDirectory(isDirectory), name(std::move(name)), size(size), modified(modified)
    {
    }

    bool operator==(const S3File&) const = default;
};
