#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/WindowBase.h"
#include "storage/StorageError.h"
#include "support/TestSupport.h"

namespace {

using Code = StorageError::Code;

std::string englishText(StringID id)
{
    return StringManager::shared().string(Language::en, id);
}

class EnglishTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
    }
    void TearDown() override { SystemInfos::setLanguage(m_saved); }

private:
    Language m_saved = Language::system;
};

TEST(StorageErrorTest, CodeFromRawValue)
{
    const std::vector<std::pair<int, std::optional<Code>>> rows = {
        {-1, std::nullopt},
        {0, Code::nothing},
        {1, Code::canceled},
        {2, Code::loginFailed},
        {3, Code::invalidSession},
        {4, Code::quotaExceeded},
        {5, Code::networkError},
        {6, Code::fileCreationError},
        {7, Code::invalidPath},
        {8, Code::fileOrFolderRemoved},
        {9, Code::duplicateNewName},
        {10, std::nullopt},
    };
    for (const auto& [raw, code] : rows)
        EXPECT_EQ(StorageError::makeCode(raw), code) << raw;
}

using StorageErrorDescription = EnglishTest;

TEST_F(StorageErrorDescription, EveryCodeHasItsTextAndNothingSaysNoMessage)
{
    ASSERT_NE(englishText(StringID::errorMessageCanceled), "errorMessageCanceled") << "the text tables must be found";
    const std::vector<std::pair<Code, std::string>> rows = {
        {Code::nothing, "no message"},
        {Code::canceled, englishText(StringID::errorMessageCanceled)},
        {Code::loginFailed, englishText(StringID::errorMessageLoginFailed)},
        {Code::invalidSession, englishText(StringID::errorMessageLoginFailed)},
        {Code::quotaExceeded, englishText(StringID::errorMessageQuotaExceeded)},
        {Code::networkError, englishText(StringID::errorMessageNetworkError)},
        {Code::fileCreationError, englishText(StringID::errorMessageFileCreateionError)},
        {Code::invalidPath, englishText(StringID::errorMessageInvalidPath)},
        {Code::fileOrFolderRemoved, englishText(StringID::errorMessageFileOrFolderRemoved)},
        {Code::duplicateNewName, englishText(StringID::errorMessageDuplicateNewName)},
    };
    ASSERT_EQ(rows.size(), 10u);
    for (const auto& [code, text] : rows) {
        EXPECT_EQ(StorageError(code, "native").description(), "StorageError(" + text + ":native)")
            << static_cast<int>(code);
    }
    EXPECT_EQ(StorageError(Code::networkError, "").description(),
              "StorageError(" + englishText(StringID::errorMessageNetworkError) + ":)");
}

class StorageErrorAlert : public EnglishTest {
protected:
    void SetUp() override
    {
        EnglishTest::SetUp();
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    WindowBase window;
};

TEST_F(StorageErrorAlert, ShowsTheCodesTextAndCallsBackOnceWhenItEnds)
{
    struct Row {
        Code code;
        std::string native;
        std::string message;
    };
    const std::vector<Row> rows = {
        {Code::networkError, "<b>invalid request</b>", englishText(StringID::errorMessageNetworkError)},
        {Code::invalidSession, "api code = 4007", englishText(StringID::errorMessageLoginFailed)},
        {Code::fileCreationError, "", englishText(StringID::errorMessageFileCreateionError)},
    };
    for (const auto& row : rows) {
        int calls = 0;
        StorageError(row.code, row.native).showAlertSheet(&window, [&] { ++calls; });
        QPointer<QMessageBox> box = window.findChild<QMessageBox*>();
        ASSERT_TRUE(box) << row.native;
        ASSERT_TRUE(testsupport::pumpUntil([&] { return box->isVisible(); }));
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text().toStdString(), row.message);
        EXPECT_EQ(box->informativeText().toStdString(), row.native);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(calls, 0) << "nothing before the alert ends";
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return box.isNull(); }));
        testsupport::pumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(calls, 1) << row.native;
    }
}

TEST_F(StorageErrorAlert, NothingShowsNoAlertAndStillCallsBackOnce)
{
    int calls = 0;
    StorageError(Code::nothing, "opened the agreement page").showAlertSheet(&window, [&] { ++calls; });
    testsupport::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(window.findChild<QMessageBox*>(), nullptr);
    EXPECT_EQ(calls, 1);
    // No callback is fine too.
    StorageError(Code::canceled, "").showAlertSheet(&window);
    QPointer<QMessageBox> box = window.findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    box->close();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return box.isNull(); }));
}

}  // namespace
