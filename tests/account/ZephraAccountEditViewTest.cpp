#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "account/AccountPassCode.h"
#include "account/PassCodeEditViewController.h"
#include "account/ZephraAccountEditView.h"
#include "lib/UT.h"
#include "lib/view/HyperlinkLabel.h"
#include "tests/account/AccountFormSupport.h"

namespace {

using Form = ZephraAccountEditView;

std::string decoded(const std::string& text)
{
    std::uint16_t salt = 0;
    return UT::decode(text, salt).value_or("(refused)");
}

class ZephraFormTest : public AccountFormTest {
protected:
    // A stored account as the account window holds it.
    std::shared_ptr<ZephraAccount> storedAccount()
    {
        auto account = std::make_shared<ZephraAccount>(AccountBase::makeID());
        account->setAccountName("work");
        account->setAccessKeyID("AKID");
        account->setEncodedSecretAccessKey(UT::encode("s3cret"));
        account->setInitialPath("/bucket/");
        return account;
    }

    // Ends the pass-code sheet that the form's button opened.
    void choosePassCode(Form& form, const std::function<void(PassCodeEditViewController*)>& end)
    {
        QTest::mouseClick(form.passCodeButton, Qt::LeftButton);
        auto* sheet = openSheet<PassCodeEditViewController>();
        ASSERT_TRUE(sheet);
        QPointer<PassCodeEditViewController> guard(sheet);
        end(sheet);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return guard.isNull(); }));
    }

    static void enterCode(PassCodeEditViewController* sheet, const QString& code)
    {
        type(sheet->passCodeText0, code);
        type(sheet->passCodeText1, code);
        QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    }

    void show(Form& form)
    {
        form.setParent(&window);
        form.show();
    }
};

TEST_F(ZephraFormTest, ANewFormSavesOnlyWithBothKeysAndAddsAFreshAccount)
{
    auto form = Form::makeNew(&accessor);
    show(*form);
    EXPECT_FALSE(form->editMode());
    EXPECT_EQ(form->secretAccessKeyTextField->echoMode(), QLineEdit::Password);
    for (const char* name : {"descriptionLabel", "nameTextField", "accessKeyIDTextField", "secretAccessKeyTextField",
             "initialPathTextField", "passCodeButton", "okButton", "createAccountHyperlinkLabel"})
        EXPECT_TRUE(form->findChild<QWidget*>(name)) << name;

    EXPECT_FALSE(form->okButton->isEnabled());
    type(form->accessKeyIDTextField, " ");
    EXPECT_FALSE(form->okButton->isEnabled());
    type(form->secretAccessKeyTextField, " ");
    EXPECT_TRUE(form->okButton->isEnabled()) << "blanks count as text";
    form->accessKeyIDTextField->clear();
    type(form->nameTextField, "n");
    EXPECT_FALSE(form->okButton->isEnabled());

    type(form->accessKeyIDTextField, "AKID");
    form->secretAccessKeyTextField->setText("my secret");
    type(form->initialPathTextField, " /b/ ");
    QTest::mouseClick(form->okButton, Qt::LeftButton);

    ASSERT_EQ(accessor.added.size(), 1u);
    EXPECT_TRUE(accessor.updated.empty());
    const auto* added = dynamic_cast<ZephraAccount*>(accessor.added[0].get());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->id().size(), 36u);
    EXPECT_EQ(added->accountName(), "n");
    EXPECT_EQ(added->accessKeyID(), "AKID");
    EXPECT_EQ(added->encodedSecretAccessKey(), UT::encode("my secret"));
    EXPECT_EQ(added->initialPath(), " /b/ ");
    EXPECT_FALSE(AccountPassCode::hasPassCode(*added));

    // Saving: everything but the initial path and the link waits for the answer.
    for (QWidget* control : std::initializer_list<QWidget*>{form->nameTextField, form->accessKeyIDTextField,
             form->secretAccessKeyTextField, form->passCodeButton, form->okButton})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(form->initialPathTextField->isEnabled());
    EXPECT_TRUE(form->createAccountHyperlinkLabel->isEnabled());
    form->createAccountHyperlinkLabel->clickedHandler();
    EXPECT_EQ(accessor.signUps, std::vector<ZephraAccountType>{ZephraAccountType::zephra});

    EXPECT_TRUE(accessor.finished.empty());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !accessor.finished.empty(); }));
    EXPECT_EQ(accessor.finished[0], form.get());

    auto other = Form::makeNew(&accessor);
    EXPECT_NE(other->account()->id(), form->account()->id());
}

TEST_F(ZephraFormTest, AFailedSaveGivesTheFormBackWithItsValues)
{
    accessor.success = false;
    auto form = Form::makeNew(&accessor);
    show(*form);
    type(form->accessKeyIDTextField, "AKID");
    type(form->secretAccessKeyTextField, "secret");
    type(form->nameTextField, "name");
    QTest::mouseClick(form->okButton, Qt::LeftButton);
    EXPECT_FALSE(form->okButton->isEnabled());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return accessor.answered == 1; }));
    EXPECT_TRUE(accessor.finished.empty());
    for (QWidget* control : std::initializer_list<QWidget*>{form->nameTextField, form->accessKeyIDTextField,
             form->secretAccessKeyTextField, form->passCodeButton, form->okButton})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(form->accessKeyIDTextField->text(), "AKID");
    EXPECT_EQ(form->nameTextField->text(), "name");
}

TEST_F(ZephraFormTest, AFormDroppedBeforeTheAnswerHearsNothing)
{
    auto form = Form::makeNew(&accessor);
    type(form->accessKeyIDTextField, "AKID");
    type(form->secretAccessKeyTextField, "secret");
    QTest::mouseClick(form->okButton, Qt::LeftButton);
    form.reset();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return accessor.answered == 1; }));
    EXPECT_TRUE(accessor.finished.empty());
}

TEST_F(ZephraFormTest, AnAccountConnectedAtLoadKeepsItsKeys)
{
    const auto stored = storedAccount();
    accessor.connected = true;
    auto form = Form::makeEdit(*stored, &accessor);
    show(*form);
    EXPECT_TRUE(form->editMode());
    EXPECT_TRUE(form->editConnectedAccount());
    EXPECT_EQ(form->nameTextField->text(), "work");
    EXPECT_EQ(form->accessKeyIDTextField->text(), "AKID");
    EXPECT_EQ(form->secretAccessKeyTextField->text(), "s3cret");
    EXPECT_EQ(form->initialPathTextField->text(), "/bucket/");
    EXPECT_FALSE(form->accessKeyIDTextField->isEnabled());
    EXPECT_FALSE(form->secretAccessKeyTextField->isEnabled());
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->nameTextField, form->initialPathTextField, form->passCodeButton, form->okButton})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();

    form->showConnectedAccountAlert();
    EXPECT_EQ(accessor.alerts, std::vector<StringID>{StringID::alertConnectedAccount});

    form->nameTextField->setText("renamed");
    QTest::mouseClick(form->okButton, Qt::LeftButton);
    ASSERT_EQ(accessor.updated.size(), 1u);
    EXPECT_TRUE(accessor.added.empty());
    EXPECT_EQ(accessor.updated[0]->id(), stored->id());
    EXPECT_EQ(accessor.updated[0]->displayName(), "renamed");
    EXPECT_EQ(stored->accountName(), "work") << "the form works on a copy";
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !accessor.finished.empty(); }));
}

TEST_F(ZephraFormTest, AnAccountThatConnectsAfterLoadChangesNothing)
{
    const auto stored = storedAccount();
    auto form = Form::makeEdit(*stored, &accessor);
    accessor.connected = true;
    type(form->nameTextField, "x");
    EXPECT_FALSE(form->editConnectedAccount());
    EXPECT_TRUE(form->accessKeyIDTextField->isEnabled());
    EXPECT_TRUE(form->secretAccessKeyTextField->isEnabled());
}

TEST_F(ZephraFormTest, AnUndecodableSecretShowsEmptyAndKeepsOKOff)
{
    auto stored = storedAccount();
    stored->setEncodedSecretAccessKey("not an encoding");
    auto form = Form::makeEdit(*stored, &accessor);
    EXPECT_EQ(form->secretAccessKeyTextField->text(), "");
    EXPECT_FALSE(form->okButton->isEnabled());
}

TEST_F(ZephraFormTest, PassCodesReachTheAccountOnlyThroughOK)
{
    const auto stored = storedAccount();
    const std::string before = *stored->encodedPassCode();

    // Set, then the form dropped: the stored account keeps its text.
    {
        auto form = Form::makeEdit(*stored, &accessor);
        show(*form);
        choosePassCode(*form, [](PassCodeEditViewController* sheet) { enterCode(sheet, "1234"); });
        EXPECT_TRUE(AccountPassCode::verify("1234", *form->account()->encodedPassCode(), *stored));
    }
    EXPECT_EQ(stored->encodedPassCode(), before);

    // Set and saved: the saved account verifies it.
    auto form = Form::makeEdit(*stored, &accessor);
    show(*form);
    choosePassCode(*form, [](PassCodeEditViewController* sheet) { enterCode(sheet, "1234"); });
    QTest::mouseClick(form->okButton, Qt::LeftButton);
    ASSERT_EQ(accessor.updated.size(), 1u);
    const Account& saved = *accessor.updated[0];
    EXPECT_TRUE(AccountPassCode::hasPassCode(saved));
    EXPECT_TRUE(AccountPassCode::verify("1234", *saved.encodedPassCode(), saved));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !accessor.finished.empty(); }));

    // "No pass code": the no-pass-code value, never "".
    auto unlocked = Form::makeEdit(saved, &accessor);
    show(*unlocked);
    choosePassCode(*unlocked, [](PassCodeEditViewController* sheet) {
        sheet->passCodeText0->setText("typed");
        QTest::mouseClick(sheet->noUsePassCodeButton, Qt::LeftButton);
    });
    const std::string none = *unlocked->account()->encodedPassCode();
    EXPECT_EQ(decoded(none), AccountPassCode::accountDigest(*stored));
    EXPECT_FALSE(AccountPassCode::hasPassCode(*unlocked->account()));

    // Cancel keeps what the copy had.
    choosePassCode(*unlocked, [](PassCodeEditViewController* sheet) {
        QTest::mouseClick(sheet->cancelButton, Qt::LeftButton);
    });
    EXPECT_EQ(*unlocked->account()->encodedPassCode(), none);
}

TEST_F(ZephraFormTest, ALanguageSwitchRetitlesEveryTextAndKeepsTheValues)
{
    auto form = Form::makeNew(&accessor);
    type(form->nameTextField, "name");
    type(form->accessKeyIDTextField, "AKID");
    const auto texts = [&] {
        return std::vector<QString>{form->descriptionLabel->text(), form->nameTextField->placeholderText(),
            form->accessKeyIDTextField->placeholderText(), form->secretAccessKeyTextField->placeholderText(),
            form->initialPathTextField->placeholderText(), form->passCodeButton->text(), form->okButton->text(),
            form->createAccountHyperlinkLabel->text()};
    };
    const std::vector<StringID> keys{StringID::zephraAccountName, StringID::accountEditNicknameTitle,
        StringID::accountEditAccessKeyIDTitle, StringID::accountEditSecretAccessKeyTitle,
        StringID::accountEditInitialPathTitle, StringID::accountEditPassCodeButtonTitle, StringID::saveButtonTitle,
        StringID::accountEditCreateZephraAccountLinkTitle};
    for (const Language language : {Language::ja, Language::en}) {
        SystemInfos::setLanguage(language);
        form->updateTexts();
        const auto shown = texts();
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(shown[i], accountText(keys[i])) << i;
    }
    SystemInfos::setLanguage(Language::ja);
    form->updateTexts();
    EXPECT_NE(form->okButton->text(), QString::fromStdString(StringManager::shared().string(Language::en,
                                          StringID::saveButtonTitle)));
    EXPECT_EQ(form->nameTextField->text(), "name");
    EXPECT_EQ(form->accessKeyIDTextField->text(), "AKID");
    // The link's handler is replaced, not added to.
    form->createAccountHyperlinkLabel->clickedHandler();
    EXPECT_EQ(accessor.signUps.size(), 1u);
}

TEST_F(ZephraFormTest, FormsLoadByNameOnlyAsTheirOwnClass)
{
    EXPECT_TRUE(AccountEditView::load<Form>("ZephraAccountEditView", &accessor, nullptr));
    EXPECT_FALSE(AccountEditView::load<Form>("NoSuchAccountEditView", &accessor, nullptr));
    EXPECT_FALSE(AccountEditView::load<Form>("DropboxAccountEditView", &accessor, nullptr));
    for (const char* name : {"DropboxAccountEditView", "GoogleDriveAccountEditView"}) {
        SCOPED_TRACE(name);
        auto form = AccountEditView::load<AccountEditView>(name, &accessor, nullptr);
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->findChildren<QLineEdit*>().isEmpty());
        EXPECT_TRUE(form->findChildren<QPushButton*>().isEmpty());
    }
    EXPECT_TRUE(dynamic_cast<DropboxAccountEditView*>(
        AccountEditView::load<AccountEditView>("DropboxAccountEditView", &accessor, nullptr).get()));
    EXPECT_TRUE(dynamic_cast<GoogleDriveAccountEditView*>(
        AccountEditView::load<AccountEditView>("GoogleDriveAccountEditView", &accessor, nullptr).get()));
}

}  // namespace

namespace {

// Counts the presses that reach it from its children.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

TEST_F(ZephraFormTest, BackgroundPressesStopAtTheFormAndItsScrollView)
{
    PressCounter parent;
    auto form = Form::makeNew(&accessor);
    form->setParent(&parent);
    auto* scrollView = new AccountEditScrollView(&parent);
    parent.show();
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(scrollView->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(parent.presses, 0);
    // The control itself is an ordinary widget that lets presses through.
    QWidget plain(&parent);
    QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(parent.presses, 1);
}

TEST_F(ZephraFormTest, TheFocusGoesToTheAccessKeyField)
{
    auto form = Form::makeNew(&accessor);
    show(*form);
    window.activateWindow();
    form->becomeFirstResponder();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->accessKeyIDTextField->hasFocus(); }));
}

}  // namespace
