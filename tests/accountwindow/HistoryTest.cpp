// History entries: actions by their stored texts, identifiers, the store's copies, and
// the thumbnail file an identifier names.
#include <gtest/gtest.h>

#include "accountwindow/HistoryStore.h"
#include "tests/accountwindow/HistoryTestSupport.h"

namespace {

using namespace historytest;
using Action = History::Action;

TEST(HistoryTest, ActionsComeOnlyFromTheirExactTexts)
{
    // Only the four exact lowercase texts map to an action; another case, a trailing space, the
    // empty text or "put" give none.
    const struct {
        const char* text;
        std::optional<Action> action;
    } cases[] = {
        {"download", Action::download}, {"upload", Action::upload}, {"delete", Action::delete_},
        {"message", Action::message},   {"Upload", std::nullopt},   {"put", std::nullopt},
        {"", std::nullopt},             {"upload ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(historyAction(c.text), c.action) << c.text;
        // For each mapped text, rawValue returns the same text, so delete_ reads back as "delete".
        if (c.action) {
            EXPECT_STREQ(rawValue(*c.action), c.text);
        }
    }
}

TEST(HistoryTest, OnlyTheStoresEntriesHaveAnIdentifier)
{
    const History plain("N1", Action::upload, "ACC", "/b/a.jpg", date("2020/01/02 03:04:05"), "/thumb/a",
                        {"en text", "ja text"}, "/home/u/a.jpg");
    // A History built directly has an empty identifier; only the store's InternalHistory carries
    // one.
    EXPECT_EQ(plain.id(), "");

    // The wrapper copies every field of plain and, seen through a History pointer, reports its own
    // identifier.
    const auto entry = std::make_shared<HistoryStore::InternalHistory>(plain, "ID-1");
    const std::shared_ptr<History> seen = entry;
    EXPECT_EQ(seen->id(), "ID-1");
    EXPECT_EQ(seen->notificationID, plain.notificationID);
    EXPECT_EQ(seen->action, plain.action);
    EXPECT_EQ(seen->accountID, plain.accountID);
    EXPECT_EQ(seen->remotePath, plain.remotePath);
    EXPECT_EQ(seen->date, plain.date);
    EXPECT_EQ(seen->thumbnailPath, plain.thumbnailPath);
    EXPECT_EQ(seen->message, plain.message);
    EXPECT_EQ(seen->localPath, plain.localPath);
}

TEST(HistoryTest, OnlyAPlainNameNamesAThumbnailFile)
{
    testsupport::TempHome home;
    // Only a single plain file name is accepted: "..x" passes, while empty, ".", "..", any slash
    // or an embedded NUL (a three-character string that keeps the NUL inside) is refused.
    const struct {
        std::string id;
        bool named;
    } cases[] = {
        {"0D6B5A8E-2C4F-4C1B-9F0E-1A2B3C4D5E6F", true},
        {"x", true},
        {"..x", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"/abs", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        // With false the path is only computed; the check after the loop shows no folder was made,
        // and the call with true creates it.
        const auto path = HistoryThumbnailDownloader::thumbnailFilePath(c.id, false);
        EXPECT_EQ(path.has_value(), c.named) << c.id;
        if (path) {
            EXPECT_EQ(fs::path(*path), thumbnailFile(home, c.id)) << c.id;
        }
    }
    EXPECT_FALSE(fs::exists(thumbnailsFolder(home)));
    HistoryThumbnailDownloader::thumbnailFilePath("x", true);
    EXPECT_TRUE(fs::is_directory(thumbnailsFolder(home)));
}

}  // namespace
