#include <gtest/gtest.h>

#include "lib/view/PageOpener.h"

namespace {

TEST(PageOpenerTest, OnlyAbsoluteAddressesReachTheOpener)
{
    std::vector<std::string> opened;
    PageOpener::setOpener([&](const QUrl& url) { opened.push_back(url.toString(QUrl::FullyEncoded).toStdString()); });
    for (const std::string address : {"", "not a url", "/relative/path", "http://[broken"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(PageOpener::open(address));
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(PageOpener::open("https://example.com/a%20b?q=1"));
    EXPECT_EQ(opened, std::vector<std::string> {"https://example.com/a%20b?q=1"});
    PageOpener::setOpener(nullptr);
}

}  // namespace
