#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include "lib/Constants.h"
#include "lib/view/PasteboardData.h"

namespace {

TEST(PasteboardDataTest, SetPropertyListReplacesWhatItsTypeHeld)
{
    const QString privateType = "quillmere-test-type";
    QMimeData data;
    setPropertyList(data, privateType, {"/a/b", "c"});
    setPropertyList(data, privateType, {"ü", ""});
    EXPECT_EQ(propertyList(data, privateType), (QStringList{"ü", ""}));

    setPropertyList(data, PBOARD_TYPE_FILENAMES, {"/tmp/one file.txt"});
    EXPECT_EQ(data.urls(), QList<QUrl>{QUrl::fromLocalFile("/tmp/one file.txt")});
    EXPECT_EQ(propertyList(data, PBOARD_TYPE_FILENAMES), QStringList{"/tmp/one file.txt"});
    // URLs share the one URL list with file names.
    setPropertyList(data, PBOARD_TYPE_URL, {"https://example.com/a"});
    EXPECT_EQ(propertyList(data, PBOARD_TYPE_URL), QStringList{"https://example.com/a"});
    EXPECT_EQ(propertyList(data, PBOARD_TYPE_FILENAMES), QStringList());
    EXPECT_EQ(propertyList(data, privateType), (QStringList{"ü", ""}));
}

}  // namespace
