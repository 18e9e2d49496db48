/*
 * Tests for UserDefaults stores, each run under the temporary home that TempHomeTest provides.
 * Values written by one instance are read back by a fresh instance of the same domain. Scalar
 * reads convert according to the stored kind. The backing file lies under the config home with
 * mode 0600 and no sibling beside it. A damaged file reads as empty, and removing the domain
 * deletes the file. forDomain hands back one shared instance per domain, and that instance follows
 * whichever home is current.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

using platform::DefaultsValue;
using platform::UserDefaults;

namespace {

constexpr const char* DOMAIN = "org.example.DefaultsTest";

class UserDefaultsTest : public testsupport::TempHomeTest {};

DefaultsValue sampleOfEveryKind()
{
    // The sub-second digits make the equality at the end fail if the stored date loses nanosecond
    // precision.
    const auto date = DefaultsValue::Date(std::chrono::nanoseconds(1'700'000'000'123'456'789));
    // The integer is -(2^53 + 1), which no double holds exactly, so it only compares equal if it
    // is stored as an integer and not as a number.
    return DefaultsValue(DefaultsValue::Dictionary{
        {"text", "grüße \"quoted\"\n"},
        {"integer", std::int64_t(-9'007'199'254'740'993)},
        {"double", 1.0},
        {"fraction", 0.1},
        {"bool", true},
        {"date", date},
        {"data", DefaultsValue::Data{0, 1, 2, 0xFE, 0xFF}},
        {"emptyData", DefaultsValue::Data{}},
        {"list", DefaultsValue::Array{"a", 2, false, DefaultsValue::Array{}}},
        // Maps whose keys look like the file's own tags stay maps.
        {"$date", DefaultsValue::Dictionary{{"$data", "x"}}},
        {"$$escaped", "y"},
    });
}

}  // namespace

TEST_F(UserDefaultsTest, EveryKindSurvivesAFreshStore)
{
    {
        // The writer sits in its own scope so it is gone before the reader opens the same domain
        // from disk.
        UserDefaults writer(DOMAIN);
        writer.set("all", sampleOfEveryKind());
        writer.set("plain", "text");
    }
    UserDefaults reader(DOMAIN);
    EXPECT_EQ(reader.object("all"), sampleOfEveryKind());
    EXPECT_EQ(reader.string("plain"), "text");
    // A dictionary is stored under "all", so the string read gives nullopt instead of converting.
    EXPECT_EQ(reader.string("all"), std::nullopt);  // another kind
    EXPECT_FALSE(reader.object("missing").has_value());
}

TEST_F(UserDefaultsTest, ScalarReadsFollowTheStoredKind)
{
    UserDefaults defaults(DOMAIN);
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        bool boolean;
        std::int64_t integer;
        double real;
    };
    // Reads convert by stored kind: 2.5 reads as integer 2 and boolean true, the text "1" reads as
    // false, 0 and 0.0, and an unset key reads as all zeros.
    const Case cases[] = {
        {"unset", std::nullopt, false, 0, 0.0},
        {"true", DefaultsValue(true), true, 1, 1.0},
        {"false", DefaultsValue(false), false, 0, 0.0},
        {"integer", DefaultsValue(7), true, 7, 7.0},
        {"double", DefaultsValue(2.5), true, 2, 2.5},
        {"text", DefaultsValue("1"), false, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "unset" case stores nothing, so its reads hit a missing key.
        if (c.stored)
            defaults.set(c.name, *c.stored);
        EXPECT_EQ(defaults.boolean(c.name), c.boolean);
        EXPECT_EQ(defaults.integer(c.name), c.integer);
        EXPECT_EQ(defaults.real(c.name), c.real);
    }
}

TEST_F(UserDefaultsTest, FileIsPrivateAndWrittenWhole)
{
    UserDefaults defaults(DOMAIN);
    defaults.set("key", "value");
    const std::filesystem::path file = defaults.filePath();
    EXPECT_EQ(file, home.configHome() / DOMAIN / "defaults.json");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Only the permission bits are compared; the file type bits are masked off.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    defaults.remove("key");
    EXPECT_FALSE(defaults.object("key").has_value());
    // A fresh instance also misses the key, so remove rewrote the file and did not only drop it
    // from memory.
    EXPECT_FALSE(UserDefaults(DOMAIN).object("key").has_value());
}

TEST_F(UserDefaultsTest, RemovingTheDomainForgetsEveryKey)
{
    UserDefaults defaults(DOMAIN);
    defaults.set("a", 1);
    defaults.set("b", "two");
    defaults.removeDomain();
    EXPECT_FALSE(defaults.object("a").has_value());
    EXPECT_FALSE(defaults.object("b").has_value());
    EXPECT_FALSE(std::filesystem::exists(defaults.filePath()));
    EXPECT_FALSE(UserDefaults(DOMAIN).object("a").has_value());
    // synchronize still reports success once the file and its folder entry are gone.
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, DamagedFileReadsAsEmptyAndIsReplacedOnChange)
{
    const auto file = home.configHome() / DOMAIN / "defaults.json";
    std::filesystem::create_directories(file.parent_path());
    // Truncated JSON that no parser accepts; the store must neither fail nor surface key "a" from
    // it.
    std::ofstream(file) << "{\"a\": 1, broken";
    UserDefaults defaults(DOMAIN);
    EXPECT_FALSE(defaults.object("a").has_value());
    defaults.set("b", 2);
    // The first set after a damaged read writes a whole valid file that a fresh instance can read.
    EXPECT_EQ(UserDefaults(DOMAIN).integer("b"), 2);
}

TEST_F(UserDefaultsTest, FollowsTheConfigHome)
{
    auto defaults = UserDefaults::forDomain(DOMAIN);
    // forDomain returns the same pointer for the same domain.
    EXPECT_EQ(defaults, UserDefaults::forDomain(DOMAIN));
    defaults->set("where", "outer");
    {
        // While the inner home exists, the shared instance reads and writes there, so "where" is
        // missing and "inner" lands in the inner home; once that home ends, the outer value is
        // read again.
        testsupport::TempHome inner;
        EXPECT_FALSE(defaults->object("where").has_value());
        defaults->set("where", "inner");
    }
    EXPECT_EQ(defaults->string("where"), "outer");
}
