// The Amazon S3 regions the application offers, with their endpoint hosts and
// display names, and the default region of an interface language. The table is
// built once on first use (thread-safe) and never changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The host that serves "us-east-1" and every request without a region.
inline constexpr std::string_view S3_GLOBAL_END_POINT = "s3.amazonaws.com";
// The domain of the dash-style regional hosts ("s3-" + region + suffix).
inline constexpr std::string_view S3_DOMAIN_SUFFIX = ".amazonaws.com";
// The region the global host serves.
inline constexpr std::string_view S3_DEFAULT_REGION = "us-east-1";

// "s3-<region>.amazonaws.com".
std::string S3RegionEndPoint(std::string_view regionName);

struct S3EndPoint {
    std::string regionName;
    std::string endPoint;
    std::string name;   // English display name
    std::string jpName; // Japanese display name
    std::optional<std::string> languageDefault; // "en" or "ja" where this region is that language's default

    S3EndPoint(std::string regionName, std::string endPoint, std::string name, std::string jpName,
               std::optional<std::string> languageDefault = std::nullopt);

    bool operator==(const S3EndPoint&) const = default;
};

// The 14 regions in display order.
const std::vector<S3EndPoint>& S3EndPoints();

// The first row whose language default equals `language` exactly; else row 1.
const S3EndPoint& S3DefaultEndPoint(std::string_view language);
