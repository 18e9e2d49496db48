/*
 * Builds the table of regions offered to the user and picks a table row for an interface language.
 * S3RegionEndPoint forms a dash-style host from a region code. S3EndPoints fills a function-local
 * static vector once, on its first call, and hands out references to it that stay valid for the
 * program's life. S3DefaultEndPoint searches that same table.
 */
#include "Bucketry/S3EndPoints.h"

#include <utility>

// Joins prefix, region and suffix with no check of the region: "eu-west-2" gives
// "s3-eu-west-2.amazonaws.com".
std::string S3RegionEndPoint(std::string_view regionName)
{
    std::string host = "s3-";
    host += regionName;
    host += S3_DOMAIN_SUFFIX;
    return host;
}

S3EndPoint::S3EndPoint(std::string regionName, std::string endPoint, std::string name, std::string jpName,
                       std::optional<std::string> languageDefault)
    : regionName(std::move(regionName)),
      endPoint(std::move(endPoint)),
      name(std::move(name)),
      jpName(std::move(jpName)),
      languageDefault(std::move(languageDefault))
{
}

const std::vector<S3EndPoint>& S3EndPoints()
{
    // The lambda runs while the static is initialized, which the language does once even when
    // threads race; rows go in in display order.
    static const std::vector<S3EndPoint> table = [] {
        const auto regional = [](const char* region, const char* name, const char* jpName) {
            // Every row made through this helper has no language default.
            return S3EndPoint(region, S3RegionEndPoint(region), name, jpName);
        };
        std::vector<S3EndPoint> rows;
        // Row 1's Japanese name opens with a full-width parenthesis and closes with
        // an ASCII one; it is shown as it always was.
        rows.emplace_back(std::string(S3_DEFAULT_REGION), std::string(S3_GLOBAL_END_POINT),
                          "US East (N. Virginia)", "米国東部（バージニア北部)", "en");
        rows.push_back(regional("us-east-2", "US East (Ohio)", "米国東部 (オハイオ)"));
        rows.push_back(regional("us-west-1", "US West (N. California)", "米国西部 (北カリフォルニア)"));
        rows.push_back(regional("us-west-2", "US West (Oregon)", "米国西部 (オレゴン)"));
        rows.push_back(regional("ca-central-1", "Canada (Central)", "カナダ (中部)"));
        rows.push_back(regional("ap-south-1", "Asia Pacific (Mumbai)", "アジアパシフィック (ムンバイ)"));
        rows.push_back(regional("ap-northeast-2", "Asia Pacific (Seoul)", "アジアパシフィック (ソウル)"));
        rows.push_back(regional("ap-southeast-1", "Asia Pacific (Singapore)", "アジアパシフィック (シンガポール)"));
        rows.push_back(regional("ap-southeast-2", "Asia Pacific (Sydney)", "アジアパシフィック (シドニー)"));
        // Built by hand rather than through `regional` because this row alone, besides row 1,
        // carries a language default, "ja".
        rows.emplace_back("ap-northeast-1", S3RegionEndPoint("ap-northeast-1"), "Asia Pacific (Tokyo)",
                          "アジアパシフィック (東京)", "ja");
        rows.push_back(regional("eu-central-1", "EU (Frankfurt)", "欧州 (フランクフルト)"));
        rows.push_back(regional("eu-west-1", "EU (Ireland)", "欧州 (アイルランド)"));
        rows.push_back(regional("eu-west-2", "EU (London)", "欧州 (ロンドン)"));
        rows.push_back(regional("sa-east-1", "South America (São Paulo)", "南米 (サンパウロ)"));
        return rows;
    }();
    return table;
}

const S3EndPoint& S3DefaultEndPoint(std::string_view language)
{
    const auto& table = S3EndPoints();
    // The comparison is exact: "ja" gives the Tokyo row, while "ja-JP" or "fr" match nothing and
    // fall back to the first row, us-east-1 on the global host.
    for (const S3EndPoint& row : table)
        if (row.languageDefault && *row.languageDefault == language)
            return row;
    // The table is built with 14 rows, so front() always has a row to give.
    return table.front();
}
