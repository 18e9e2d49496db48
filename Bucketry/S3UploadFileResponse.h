// What a finished upload answers: the source's size and the time the storage gave
// in its answer's "Date" header, taken as the object's modification time. A plain
// value; only the framework makes one.
#pragma once

#include <cstdint>

#include "Bucketry/S3Types.h"

struct S3UploadFileResponse {
    std::uint64_t size = 0;
    S3Date modified;

    bool operator==(const S3UploadFileResponse&) const = default;
};
