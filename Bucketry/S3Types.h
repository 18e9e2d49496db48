// Small shared vocabulary of the framework: byte buffers, header maps, dates.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// An owned byte buffer (a request body, a digest, an answer body).
using S3Bytes = std::vector<std::uint8_t>;
// A view of bytes that someone else owns (a chunk in flight, a body being signed).
using S3ByteView = std::span<const std::uint8_t>;

// Request headers: names compare exactly, so "Host" and "host" are two entries.
// An entry without a value is sent as an empty header value.
using S3Headers = std::map<std::string, std::optional<std::string>>;

// An instant, as the framework reads and writes dates.
using S3Date = std::chrono::system_clock::time_point;

// The bytes of a text, without copying.
inline S3ByteView s3Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
