#include <gtest/gtest.h>

#include "application/NotificationBus.h"
#include "application/ShellTestSupport.h"

namespace {

using namespace shelltest;

class NotificationShellTest : public ShellTest {
protected:
    std::shared_ptr<FakeAccount> addAccount(const std::string& name)
    {
        auto account = std::make_shared<FakeAccount>(name);
        delegate->addAccount(account);
        return account;
    }

    PrivateBus bus;
};

TEST_F(NotificationShellTest, AConnectionIsAnnouncedOnceButNotWhileTerminating)
{
    FakeNotificationService service(bus.connect(), {QStringLiteral("body")});
    start(bus.connect());
    const auto alpha = addAccount("alpha");
    const auto beta = addAccount("beta");
    connectAccount(alpha);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !service.received().empty(); }));

    applicationIsTerminating = true;
    std::vector<bool> answers;
    delegate->openAccount(beta, std::nullopt, false, [&](bool ok) { answers.push_back(ok); });
    beta->answer(makeRoot("beta"));
    EXPECT_EQ(windowsOf(*beta).size(), 1u);
    EXPECT_EQ(answers, std::vector<bool> {true});
    // Whatever beta's connection would have sent came before this one.
    UserNotificationCenter::defaultUserNotificationCenter()->deliverNotification({"marker", "", {}});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return service.received().size() >= 2; }));

    const auto received = service.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].appName, "Quillmere");
    EXPECT_EQ(received[0].summary.toStdString(), alpha->typeName());
    EXPECT_EQ(received[0].body, "alpha is connected.");
    EXPECT_EQ(received[1].summary, "marker");
    EXPECT_TRUE(delegate->statusItem->messages.empty());
}

TEST_F(NotificationShellTest, AServiceThatReadsMarkupGetsTheNameEscaped)
{
    FakeNotificationService service(bus.connect(), {QStringLiteral("body"), QStringLiteral("body-markup")});
    start(bus.connect());
    const auto account = addAccount("<b>A&B</b>");
    connectAccount(account);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !service.received().empty(); }));
    const auto received = service.received();
    EXPECT_EQ(received[0].body, "&lt;b&gt;A&amp;B&lt;/b&gt; is connected.");
    EXPECT_EQ(received[0].summary.toStdString(), account->typeName());
}

TEST_F(NotificationShellTest, WithoutTheServiceTheStatusItemShowsTheMessage)
{
    for (const bool withBus : {true, false}) {
        SCOPED_TRACE(withBus ? "a bus without the service" : "no bus");
        start(withBus ? bus.connect() : QDBusConnection(QStringLiteral("no bus")));
        const auto account = addAccount("alpha");
        connectAccount(account);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !delegate->statusItem->messages.empty(); }));
        EXPECT_EQ(delegate->statusItem->messages,
                  (std::vector<apptest::FakeStatusItem::Message> {
                      {QString::fromStdString(account->typeName()), QStringLiteral("alpha is connected.")}}));
        TearDown();
        SetUp();
    }
}

}  // namespace
