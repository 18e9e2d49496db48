/*
 * Checks the library's fixed records. It covers the endpoint table's rows, their order and the
 * table's identity across calls, and which endpoint each language code falls back to. It also
 * checks the default values of file, progress and endpoint records, and that the version constants
 * are set. Finally it checks that copying an account record keeps its values, and that its printed
 * form shows the access key ID but hides the secret.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "Bucketry/Bucketry.h"
#include "Bucketry/S3EndPoints.h"
#include "Bucketry/S3File.h"
#include "Bucketry/S3Info.h"
#include "Bucketry/S3Progress.h"

namespace {

TEST(S3EndPointsTest, FourteenRowsInOrder)
{
    // One expected table row. language names the language for which that row is the default, and
    // is set only on the first row ("en") and the tenth row ("ja").
    struct Row {
        const char* region;
        const char* host;
        const char* name;
        const char* jpName;
        std::optional<std::string> language;
    };
    const std::vector<Row> expected{
        {"us-east-1", "s3.amazonaws.com", "US East (N. Virginia)", "米国東部（バージニア北部)", "en"},
        {"us-east-2", "s3-us-east-2.amazonaws.com", "US East (Ohio)", "米国東部 (オハイオ)", {}},
        {"us-west-1", "s3-us-west-1.amazonaws.com", "US West (N. California)", "米国西部 (北カリフォルニア)", {}},
        {"us-west-2", "s3-us-west-2.amazonaws.com", "US West (Oregon)", "米国西部 (オレゴン)", {}},
        {"ca-central-1", "s3-ca-central-1.amazonaws.com", "Canada (Central)", "カナダ (中部)", {}},
        {"ap-south-1", "s3-ap-south-1.amazonaws.com", "Asia Pacific (Mumbai)", "アジアパシフィック (ムンバイ)", {}},
        {"ap-northeast-2", "s3-ap-northeast-2.amazonaws.com", "Asia Pacific (Seoul)", "アジアパシフィック (ソウル)", {}},
        {"ap-southeast-1", "s3-ap-southeast-1.amazonaws.com", "Asia Pacific (Singapore)", "アジアパシフィック (シンガポール)", {}},
        {"ap-southeast-2", "s3-ap-southeast-2.amazonaws.com", "Asia Pacific (Sydney)", "アジアパシフィック (シドニー)", {}},
        {"ap-northeast-1", "s3-ap-northeast-1.amazonaws.com", "Asia Pacific (Tokyo)", "アジアパシフィック (東京)", "ja"},
        {"eu-central-1", "s3-eu-central-1.amazonaws.com", "EU (Frankfurt)", "欧州 (フランクフルト)", {}},
        {"eu-west-1", "s3-eu-west-1.amazonaws.com", "EU (Ireland)", "欧州 (アイルランド)", {}},
        {"eu-west-2", "s3-eu-west-2.amazonaws.com", "EU (London)", "欧州 (ロンドン)", {}},
        {"sa-east-1", "s3-sa-east-1.amazonaws.com", "South America (São Paulo)", "南米 (サンパウロ)", {}},
    };
    // Held by reference so the final check can compare addresses, showing that S3EndPoints() hands
    // back the same table object on each call.
    const auto& table = S3EndPoints();
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& e = expected[i];
        // Compares whole rows, so a change in any field or in row order fails and reports the
        // 1-based row number.
        EXPECT_EQ(table[i], S3EndPoint(e.region, e.host, e.name, e.jpName, e.language)) << "row " << i + 1;
    }
    // Row 1 mixes a full-width opening parenthesis with an ASCII closing one.
    EXPECT_NE(table[0].jpName.find("\xEF\xBC\x88"), std::string::npos);
    EXPECT_EQ(table[0].jpName.back(), ')');
    EXPECT_EQ(&S3EndPoints(), &table);
}

TEST(S3EndPointsTest, DefaultPerLanguage)
{
    // The lookup is exact and case-sensitive: only "en" and "ja" match a row, while "JA", "ja-JP",
    // the empty string and an unknown code all fall back to us-east-1.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"en", "us-east-1"}, {"ja", "ap-northeast-1"}, {"JA", "us-east-1"},
        {"", "us-east-1"},   {"fr", "us-east-1"},      {"ja-JP", "us-east-1"},
    };
    for (const auto& [language, region] : cases)
        EXPECT_EQ(S3DefaultEndPoint(language).regionName, region) << language;
}

TEST(S3RecordsTest, DefaultsAndVersion)
{
    // A file record built from only its folder flag and name leaves both size and modified time
    // unset.
    const S3File file(false, "a.txt");
    EXPECT_FALSE(file.size);
    EXPECT_FALSE(file.modified);
    EXPECT_EQ(S3Progress().percent, 0.0);
    // The four-argument constructor leaves languageDefault empty, unlike the table rows that pass
    // a fifth value.
    EXPECT_EQ(S3EndPoint("r", "h", "n", "j").languageDefault, std::nullopt);

    EXPECT_GT(BucketryVersionNumber, 0.0);
    EXPECT_GT(std::strlen(BucketryVersionString), 0u);
}

TEST(S3InfoTest, CopiesKeepTheirValuesAndNeverShowTheSecret)
{
    S3Info info;
    info.accessKeyID = "AKIDEXAMPLE";
    info.secretAccessKey = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
    info.endPoint = "127.0.0.1";
    info.port = 9000;
    info.regionName = "us-east-1";
    info.signVersion = S3SignVersion::v2;

    // The copy is taken before the original's secret and port change, so the checks after it show
    // that later edits do not reach the copy.
    const S3Info copy = info;
    info.secretAccessKey = "changed";
    info.port.reset();
    EXPECT_EQ(copy.secretAccessKey, "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY");
    EXPECT_EQ(copy.port, 9000);
    // Records compare by value, so the changed secret and the reset port make the two unequal.
    EXPECT_NE(copy, info);

    std::ostringstream out;
    out << copy;
    // Streaming a record writes exactly its description() text.
    EXPECT_EQ(out.str(), copy.description());
    EXPECT_EQ(out.str().find("wJalr"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("AKIDEXAMPLE"), std::string::npos);
    EXPECT_NE(out.str().find("<hidden>"), std::string::npos);
}

}  // namespace
