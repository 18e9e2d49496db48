/*
 * Tests for BundleVersion, which reads text values out of the Info.json in the bundle's resource
 * folder. writeInfo points platform::Bundle's resource path at the temporary home and writes a
 * file there, and the fixture's destructor points it back at the built resources for the tests
 * that follow.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "lib/BundleVersion.h"
#include "platform/Bundle.h"
#include "support/TestSupport.h"

namespace {

class BundleVersionTest : public testsupport::TempHomeTest {
protected:
    ~BundleVersionTest() override { platform::Bundle::setResourcePath(testsupport::resourceDir()); }

    void writeInfo(const std::string& json)
    {
        // The resource path is global state, so each call repoints it before writing the file.
        platform::Bundle::setResourcePath(home.path());
        std::ofstream(home.path() / "Info.json") << json;
    }
};

TEST_F(BundleVersionTest, ReadsTheBuiltInformationFile)
{
    EXPECT_TRUE(std::regex_match(BundleVersion::shortVersion(), std::regex(R"(\d+\.\d+\.\d+)")))
        << BundleVersion::shortVersion();
    EXPECT_FALSE(BundleVersion::build().empty());
    // These values come from the built Info.json, not from the temporary home.
    EXPECT_EQ(BundleVersion::string("CFBundleName"), "Quillmere");
}

TEST_F(BundleVersionTest, MissingOrOtherValuesGiveTheEmptyText)
{
    writeInfo(R"({"CFBundleShortVersionString": "1.2.3", "CFBundleVersion": "45", "n": 7})");
    EXPECT_EQ(BundleVersion::shortVersion(), "1.2.3");
    EXPECT_EQ(BundleVersion::build(), "45");
    // A value that is not a string reads as "", just like an absent key.
    EXPECT_EQ(BundleVersion::string("n"), "");
    EXPECT_EQ(BundleVersion::string("absent"), "");

    writeInfo(R"({"CFBundleShortVersionString": "1.2.3"})");
    // Each read sees the file as it is now: a rewrite without the key gives "".
    EXPECT_EQ(BundleVersion::build(), "");
    writeInfo("not json");
    EXPECT_EQ(BundleVersion::shortVersion(), "");
    // A top-level array, unparsable text and a missing file all give "".
    writeInfo(R"(["CFBundleVersion"])");
    EXPECT_EQ(BundleVersion::build(), "");
    std::filesystem::remove(home.path() / "Info.json");
    EXPECT_EQ(BundleVersion::shortVersion(), "");
}

}  // namespace
