#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "account/AccountPassCode.h"
#include "account/PassCodeEditViewController.h"
#include "account/PassCodeInputViewController.h"
#include "account/ZephraAccount.h"
#include "tests/account/AccountFormSupport.h"

namespace {

using EditSheet = PassCodeEditViewController;
using InputSheet = PassCodeInputViewController;

class PassCodeSheetsTest : public AccountFormTest {
protected:
    // Opens an edit sheet whose answers land in `answers`.
    EditSheet* openEditSheet()
    {
        accessor.presentSheet(new EditSheet([this](std::optional<std::string> code) {
            answers.push_back(code);
            sheetOpenAtAnswer = QApplication::activeModalWidget() != nullptr;
        }));
        return openSheet<EditSheet>();
    }

    std::vector<std::optional<std::string>> answers;
    bool sheetOpenAtAnswer = false;
};

TEST_F(PassCodeSheetsTest, EditSheetOffersOKOnlyWhileBothFieldsHoldText)
{
    EditSheet* sheet = openEditSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel->text(), accountText(StringID::accountEditPassCodeEditTitle));
    EXPECT_EQ(sheet->passCodeText0->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet->passCodeText1->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(sheet->okButton->isEnabled());
    type(sheet->passCodeText0, "a");
    EXPECT_FALSE(sheet->okButton->isEnabled());
    type(sheet->passCodeText1, " ");
    EXPECT_TRUE(sheet->okButton->isEnabled());
    sheet->passCodeText0->clear();
    type(sheet->passCodeText1, "b");
    EXPECT_FALSE(sheet->okButton->isEnabled());
}

TEST_F(PassCodeSheetsTest, EditSheetRefusesDifferentEntriesAndAnswersEqualOnes)
{
    EditSheet* sheet = openEditSheet();
    ASSERT_TRUE(sheet);
    QPointer<EditSheet> guard(sheet);
    type(sheet->passCodeText0, "Code");
    type(sheet->passCodeText1, "code");
    QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(testsupport::pumpUntil([&] { return (alert = alertOn(sheet)) != nullptr; }));
    EXPECT_EQ(alert->informativeText(), accountText(StringID::errorMessageMismatchPassCode));
    EXPECT_TRUE(answers.empty());
    alert->close();
    testsupport::pumpFor(std::chrono::milliseconds(10));
    ASSERT_TRUE(guard);
    EXPECT_EQ(sheet->passCodeText0->text(), "Code");

    // A composed and a decomposed "é" are the same entry.
    sheet->passCodeText0->setText(QString::fromUtf8("caf\xC3\xA9"));
    sheet->passCodeText1->setText(QString::fromUtf8("cafe\xCC\x81"));
    QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "caf\xC3\xA9");
    EXPECT_TRUE(sheetOpenAtAnswer) << "the completion runs before the sheet closes";
    ASSERT_TRUE(testsupport::pumpUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(PassCodeSheetsTest, EditSheetNoPassCodeAndCancelIgnoreTheFields)
{
    struct Case {
        const char* name;
        std::function<void(EditSheet*)> end;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"no pass code", [](EditSheet* s) { QTest::mouseClick(s->noUsePassCodeButton, Qt::LeftButton); }, ""},
        {"cancel", [](EditSheet* s) { QTest::mouseClick(s->cancelButton, Qt::LeftButton); }, std::nullopt},
        {"closed", [](EditSheet* s) { s->close(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        EditSheet* sheet = openEditSheet();
        ASSERT_TRUE(sheet);
        QPointer<EditSheet> guard(sheet);
        type(sheet->passCodeText0, "1234");
        type(sheet->passCodeText1, "1234");
        c.end(sheet);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return guard.isNull(); }));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.answer);
    }
}

class PassCodeInputTest : public PassCodeSheetsTest {
protected:
    // An input sheet owned by a check against an account locked with "1234".
    InputSheet* openInputSheet()
    {
        account.setEncodedPassCode(AccountPassCode::encode("1234", account));
        const std::string stored = *account.encodedPassCode();
        accessor.presentSheet(new InputSheet(
            [this, stored](std::optional<std::string> entry) {
                ++checks;
                return !entry || AccountPassCode::verify(*entry, stored, account);
            },
            [this](bool accepted) {
                closes.push_back(accepted);
                sheetGoneAtClose = QApplication::activeModalWidget() == nullptr;
            }));
        return openSheet<InputSheet>();
    }

    ZephraAccount account{AccountBase::makeID()};
    int checks = 0;
    std::vector<bool> closes;
    bool sheetGoneAtClose = false;
};

TEST_F(PassCodeInputTest, AWrongEntryKeepsTheSheetAndTheRightOneClosesIt)
{
    InputSheet* sheet = openInputSheet();
    ASSERT_TRUE(sheet);
    QPointer<InputSheet> guard(sheet);
    EXPECT_EQ(sheet->titleLabel->text(), accountText(StringID::accountEditPassCodeInputTitle));
    EXPECT_EQ(sheet->passCodeText->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(sheet->okButton->isEnabled());

    type(sheet->passCodeText, "1234 ");
    EXPECT_TRUE(sheet->okButton->isEnabled());
    QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(testsupport::pumpUntil([&] { return (alert = alertOn(sheet)) != nullptr; }));
    EXPECT_EQ(alert->informativeText(), accountText(StringID::errorMessageInvalidPassCode));
    alert->close();
    testsupport::pumpFor(std::chrono::milliseconds(10));
    EXPECT_TRUE(guard);
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(sheet->passCodeText->text(), "1234 ");

    sheet->passCodeText->setText("1234");
    QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(closes, std::vector<bool>{true});
    EXPECT_TRUE(sheetGoneAtClose);
    EXPECT_EQ(checks, 2);
}

TEST_F(PassCodeInputTest, CancelClosesWithFalse)
{
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton);
        closes.clear();
        InputSheet* sheet = openInputSheet();
        ASSERT_TRUE(sheet);
        QPointer<InputSheet> guard(sheet);
        if (byButton)
            QTest::mouseClick(sheet->cancelButton, Qt::LeftButton);
        else
            sheet->close();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return guard.isNull() && !closes.empty(); }));
        testsupport::pumpFor(std::chrono::milliseconds(10));
        EXPECT_EQ(closes, std::vector<bool>{false});
    }
}

}  // namespace
