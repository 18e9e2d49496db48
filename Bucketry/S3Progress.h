// A request's progress in percent, 0 to 100 (not clamped). A plain value.
#pragma once

struct S3Progress {
    double percent = 0.0;

    bool operator==(const S3Progress&) const = default;
};
