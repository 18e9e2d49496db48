/*
 * Table-driven tests of the Path helpers. They cover splitting into components, joining, trimming
 * one separator, taking parent and last components, comparing two paths after normalizing, and
 * reducing a list of paths to the topmost distinct ones. Further tests run itemPathText over a
 * chain of fake storage items and check that the application bundle identifier matches the one in
 * the bundle's Info.json.in template.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/BundleIdentifier.h"
#include "lib/JSON.h"
#include "lib/Path.h"
#include "storage/StorageItem.h"
#include "support/StorageItemStub.h"
#include "support/TestSupport.h"

namespace {

using Texts = std::vector<std::string>;

TEST(PathTest, Components)
{
    // A leading separator gives an empty first component, and only one trailing separator is
    // dropped. So "/a//" keeps an empty last component, while "" and "/" both give a single empty
    // component.
    const std::vector<std::pair<std::string, Texts>> rows = {
        {"", {""}},
        {"/", {""}},
        {"//", {"", ""}},
        {"a", {"a"}},
        {"a/", {"a"}},
        {"/a", {"", "a"}},
        {"/a/", {"", "a"}},
        {"/a/b/", {"", "a", "b"}},
        {"a//b", {"a", "", "b"}},
        {"/a//", {"", "a", ""}},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(Path::components(path), expected) << '"' << path << '"';
}

TEST(PathTest, JoinTrimParentAndLastComponents)
{
    struct Row {
        const char* operation;
        std::string path;
        std::string argument;
        std::string expected;
    };
    // join leaves exactly one separator where the parts meet by dropping one, so "//a" still
    // yields "/x//a". An empty or "/" argument makes the result end with a separator. Each remove
    // function takes off at most one separator at its end.
    const std::vector<Row> rows = {
        {"join", "/", "a", "/a"},
        {"join", "/", "/a", "/a"},
        {"join", "/", "", "/"},
        {"join", "/x", "a", "/x/a"},
        {"join", "/x/", "a", "/x/a"},
        {"join", "/x", "/a", "/x/a"},
        {"join", "/x/", "/a/", "/x/a/"},
        {"join", "/x", "//a", "/x//a"},
        {"join", "/x", "", "/x/"},
        {"join", "/x", "/", "/x/"},
        {"join", "x", "y", "x/y"},
        {"removeFirstSeparator", "/a/b", "", "a/b"},
        {"removeFirstSeparator", "//a", "", "/a"},
        {"removeFirstSeparator", "/", "", ""},
        {"removeFirstSeparator", "a/", "", "a/"},
        {"removeFirstSeparator", "", "", ""},
        {"removeLastSeparator", "/a/b/", "", "/a/b"},
        {"removeLastSeparator", "a//", "", "a/"},
        {"removeLastSeparator", "/", "", ""},
        {"removeLastSeparator", "/a", "", "/a"},
        {"removeLastSeparator", "", "", ""},
        {"parentPath", "/a/b/c", "", "/a/b"},
        {"parentPath", "/a/b/", "", "/a"},
        {"parentPath", "/a", "", ""},
        {"parentPath", "a/b", "", "a"},
        {"parentPath", "a", "", ""},
        {"parentPath", "/", "", ""},
        {"parentPath", "", "", ""},
        {"lastComponents", "/a/b/c", "1", "c"},
        {"lastComponents", "/a/b/", "1", "b"},
        {"lastComponents", "/a/b/c", "3", "a/b/c"},
        {"lastComponents", "/a/b", "3", "/a/b"},
        {"lastComponents", "/a/b/", "5", "/a/b"},
        {"lastComponents", "/a/b", "0", ""},
        {"lastComponents", "/a/b", "-1", ""},
    };
    // The argument column is read only by lastComponents, as a count through std::stoi.
    // lastComponents ignores a trailing separator and counts from the end. Asking for all
    // components or more returns the whole path without that separator, and 0 or a negative count
    // gives "".
    for (const auto& row : rows) {
        const std::string operation = row.operation;
        std::string result;
        if (operation == "join")
            result = Path::join(row.path, row.argument);
        else if (operation == "removeFirstSeparator")
            result = Path::removeFirstSeparator(row.path);
        else if (operation == "removeLastSeparator")
            result = Path::removeLastSeparator(row.path);
        else if (operation == "parentPath")
            result = Path::parentPath(row.path);
        else
            result = Path::lastComponents(row.path, std::stoi(row.argument));
        EXPECT_EQ(result, row.expected) << operation << "(\"" << row.path << "\", \"" << row.argument << "\")";
    }
}

TEST(PathTest, IsSamePath)
{
    // The tilde rows need HOME, since "~" is expected to expand to it.
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const std::string homeX = std::string(home) + "/x";
    struct Row {
        std::string first;
        std::string second;
        bool same;
    };
    // Expected behavior: "." and ".." resolve, repeated and trailing separators and ".." above the
    // root are ignored, comparison is case-sensitive, and a relative path never equals an absolute
    // one. "a/../b" against "b" is also expected to differ.
    const std::vector<Row> rows = {
        {"/a/b", "/a/b", true},
        {"/a/./b/../c", "/a/c", true},
        {"/a//c/", "/a/c", true},
        {"/../a", "/a", true},
        {"~/x", homeX, true},
        {"~", home, true},
        {"~/x/../y", std::string(home) + "/y", true},
        {"/a/B", "/a/b", false},
        {"/a/b", "/a/b/c", false},
        {"a/../b", "b", false},
        {"/a/b", "a/b", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Path::isSamePath(row.first, row.second), row.same) << row.first << " vs " << row.second;
}

TEST(PathTest, ReducePaths)
{
    // Duplicates and paths inside another listed path are dropped, and trailing separators are
    // ignored. Containment is judged by whole components, so "/R/a b" and "/R/a-b" survive beside
    // "/R/a". The expected order matches comparing component by component: "/R/a/b" comes before
    // "/R/a b" because "a" sorts before "a b", though byte order would put the space first.
    const std::vector<std::pair<Texts, Texts>> rows = {
        {{}, {}},
        {{"/R/a/", "/R/a/x.txt"}, {"/R/a"}},
        {{"/R/a/x.txt", "/R/a/"}, {"/R/a"}},
        {{"/R/a", "/R/a/", "/R/a"}, {"/R/a"}},
        {{"/R/b", "/R/a/c", "/R/a"}, {"/R/a", "/R/b"}},
        {{"/R/a/b", "/R/a b"}, {"/R/a/b", "/R/a b"}},
        {{"/R/a b", "/R/a/b"}, {"/R/a/b", "/R/a b"}},
        {{"/R/a/b/c", "/R/a/b/d", "/R/a/e"}, {"/R/a/b/c", "/R/a/b/d", "/R/a/e"}},
        {{"/R/a//b"}, {"/R/a//b"}},
        {{"/Users/me/f", "/Users/me/f/g", "/Users/me/h"}, {"/Users/me/f", "/Users/me/h"}},
        {{"/S/x", "/R/x"}, {"/R/x", "/S/x"}},
        {{"/R/写真/a.jpg", "/R/写真/"}, {"/R/写真"}},
        {{"/R/é/x", "/R/é", "/R/z"}, {"/R/z", "/R/é"}},
        {{"/R/a-b", "/R/a/c", "/R/a"}, {"/R/a", "/R/a-b"}},
    };
    for (const auto& [paths, expected] : rows) {
        std::ostringstream given;
        for (const auto& path : paths)
            given << '"' << path << "\" ";
        EXPECT_EQ(Path::reducePaths(paths), expected) << given.str();
    }
}

// A storage item with a name, a folder flag and a weak parent link. The test's shared pointers
// keep the whole chain alive while paths are built.
class FakeItem : public testsupport::StorageItemStub {
public:
    FakeItem(std::string name, bool folder, const std::shared_ptr<FakeItem>& parent = nullptr)
        : m_name(std::move(name)), m_folder(folder), m_parent(parent)
    {
    }
    bool isFolder() const override { return m_folder; }
    std::string displayName() const override { return m_name; }
    std::shared_ptr<StorageItem> parent() const override { return m_parent.lock(); }
    std::optional<FolderOption> folderOption() const override { return std::nullopt; }

private:
    std::string m_name;
    bool m_folder;
    std::weak_ptr<FakeItem> m_parent;
};

TEST(PathTest, ItemPathText)
{
    const auto root = std::make_shared<FakeItem>("R", true);
    const auto bucket = std::make_shared<FakeItem>("b", true, root);
    const auto folder = std::make_shared<FakeItem>("f", true, bucket);
    const auto file = std::make_shared<FakeItem>("x.txt", false, folder);
    const auto direct = std::make_shared<FakeItem>("x", false, root);

    // Paths start at the root item with a separator, and folder paths end with one while file
    // paths do not.
    EXPECT_EQ(itemPathText(*file), "/R/b/f/x.txt");
    EXPECT_EQ(itemPathText(*folder), "/R/b/f/");
    EXPECT_EQ(itemPathText(*root), "/R/");
    EXPECT_EQ(itemPathText(*direct), "/R/x");
}

TEST(PathTest, ApplicationBundleIdentifierIsTheBundles)
{
    std::ifstream file(testsupport::sourceDir() / "resources" / "Info.json.in");
    ASSERT_TRUE(file);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reads the CFBundleIdentifier field of the template in the source tree.
    EXPECT_EQ(JSON(text)["CFBundleIdentifier"].string(), std::string(applicationBundleIdentifier));
    EXPECT_NE(std::string_view(applicationBundleIdentifier), std::string_view(launchHelperBundleIdentifier));
}

}  // namespace
