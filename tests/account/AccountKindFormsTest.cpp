/*
 * Drives the account edit forms of each S3-style kind and of the Vellumcrate kind through the
 * recording accessor, checking what they show for a stored or new account and what they save. A
 * form is made with makeNew or makeEdit and filled with key clicks so its text-change handling
 * runs. It is submitted with a mouse click on OK, and the saved account is then read back from the
 * accessor's added or updated list. Saves are answered on a later turn of the main queue, so tests
 * that check the saving state or reuse the accessor pump until those answers arrive. The last
 * tests check that accounts and creators hand back the form of their own kind.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Bucketry/S3EndPoints.h"
#include "account/AccountCreators.h"
#include "account/AccountFormControls.h"
#include "account/AccountPassCode.h"
#include "account/AmazonS3AccountEditView.h"
#include "account/AmazonS3CompatibleAccountEditView.h"
#include "account/VellumcrateAccountEditView.h"
#include "account/ZephraAccountEditView.h"
#include "lib/UT.h"
#include "lib/view/HyperlinkLabel.h"
#include "tests/account/AccountFormSupport.h"

namespace {

using AmazonForm = AmazonS3AccountEditView;
using CompatibleForm = AmazonS3CompatibleAccountEditView;
using VellumcrateForm = VellumcrateAccountEditView;

// Position of a region in the endpoint table, which is also its index in the form's popup, or -1
// when no row has that name.
int regionIndex(const std::string& regionName)
{
    const auto& endPoints = S3EndPoints();
    for (std::size_t i = 0; i < endPoints.size(); ++i) {
        if (endPoints[i].regionName == regionName)
            return static_cast<int>(i);
    }
    return -1;
}

std::string regionOf(const AmazonForm& form)
{
    // The popup's index is used straight as a table index, which relies on the popup listing the
    // table in order.
    return S3EndPoints().at(form.endPointPopupButton->currentIndex()).regionName;
}

class KindFormsTest : public AccountFormTest {
protected:
    // A fresh account of the kind with a new ID, named work and with initial path /bucket/. Later
    // tests read these two values back from the form.
    template <class Kind>
    std::shared_ptr<Kind> stored()
    {
        auto account = std::make_shared<Kind>(AccountBase::makeID());
        account->setAccountName("work");
        account->setInitialPath("/bucket/");
        return account;
    }

    // Fills the required fields with the user's own keys.
    template <class Form>
    void fillKeys(Form& form)
    {
        // Typed with key clicks rather than setText, so the form reacts as it would to user input.
        type(form.accessKeyIDTextField, "AKID");
        type(form.secretAccessKeyTextField, "secret");
    }
};

TEST_F(KindFormsTest, ANewAmazonFormOffersTheRegionsOfTheInterfaceLanguage)
{
    struct Case {
        Language language;
        const char* region;
        bool japaneseNames;
    };
    // The default region follows the interface language. Every popup item reads the region name in
    // that language followed by its endpoint in parentheses. Segment 0 of the scheme control is
    // https.
    for (const Case& c : {Case{Language::en, "us-east-1", false}, Case{Language::ja, "ap-northeast-1", true}}) {
        SystemInfos::setLanguage(c.language);
        auto form = AmazonForm::makeNew(&accessor);
        EXPECT_EQ(regionOf(*form), c.region);
        ASSERT_EQ(form->endPointPopupButton->count(), int(S3EndPoints().size()));
        for (std::size_t i = 0; i < S3EndPoints().size(); ++i) {
            const S3EndPoint& e = S3EndPoints()[i];
            const std::string expected = (c.japaneseNames ? e.jpName : e.name) + " (" + e.endPoint + ")";
            EXPECT_EQ(form->endPointPopupButton->itemText(int(i)).toStdString(), expected);
        }
        EXPECT_EQ(form->endPointSchemeSegmentedControl->selectedSegment(), 0);
    }

    // A language switch rebuilds the names and keeps the chosen region.
    SystemInfos::setLanguage(Language::en);
    auto form = AmazonForm::makeNew(&accessor);
    // updateTexts rewrites the item texts in place, so the selected index and its region survive
    // the switch.
    form->endPointPopupButton->setCurrentIndex(regionIndex("eu-west-1"));
    SystemInfos::setLanguage(Language::ja);
    form->updateTexts();
    EXPECT_EQ(regionOf(*form), "eu-west-1");
    EXPECT_TRUE(form->endPointPopupButton->currentText().startsWith(
        QString::fromStdString(S3EndPoints()[regionIndex("eu-west-1")].jpName)));
    // The description label is also taken from the texts of the new language.
    EXPECT_EQ(form->descriptionLabel->text(), accountText(StringID::amazonS3AccountName));
}

TEST_F(KindFormsTest, AnAmazonEndpointShowsItsRegionAndSchemeAndSavesTheTableHost)
{
    struct Case {
        const char* stored;
        const char* region;
        int segment;
        const char* saved;
    };
    const Case cases[] = {
        {"https://S3-AP-NORTHEAST-1.AMAZONAWS.COM", "ap-northeast-1", 0, "https://s3-ap-northeast-1.amazonaws.com"},
        {"http://s3-eu-west-1.amazonaws.com:8080/x", "eu-west-1", 1, "http://s3-eu-west-1.amazonaws.com"},
        {"HTTP://s3-eu-west-1.amazonaws.com", "eu-west-1", 0, "https://s3-eu-west-1.amazonaws.com"},
        {"https://example.com", "us-east-1", 0, "https://s3.amazonaws.com"},
        {"s3-eu-west-1.amazonaws.com", "us-east-1", 0, "https://s3.amazonaws.com"},
        {"", "us-east-1", 0, "https://s3.amazonaws.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto account = stored<AmazonS3Account>();
        account->setEndPoint(c.stored);
        account->setAccessKeyID("AKID");
        account->setEncodedSecretAccessKey(UT::encode("secret"));
        auto form = AmazonForm::makeEdit(*account, &accessor);
        EXPECT_EQ(regionOf(*form), c.region);
        EXPECT_EQ(form->endPointSchemeSegmentedControl->selectedSegment(), c.segment);
        // The stored secret is decoded into the field and encoded again on save, so the round trip
        // keeps the encoded value.
        EXPECT_EQ(form->secretAccessKeyTextField->text(), "secret");
        // OK on an edit form calls updateAccount with the saved account.
        QTest::mouseClick(form->okButton, Qt::LeftButton);
        ASSERT_FALSE(accessor.updated.empty());
        const auto* saved = dynamic_cast<AmazonS3Account*>(accessor.updated.back().get());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->endPoint(), c.saved);
        EXPECT_EQ(saved->encodedSecretAccessKey(), UT::encode("secret"));
    }
}

TEST_F(KindFormsTest, AnAmazonAccountConnectedAtLoadKeepsItsRegionSchemeAndKeys)
{
    auto account = stored<AmazonS3Account>();
    account->setAccessKeyID("AKID");
    account->setEncodedSecretAccessKey(UT::encode("secret"));
    accessor.connected = true;
    auto form = AmazonForm::makeEdit(*account, &accessor);
    // While the account is connected, the fields that define the connection are locked. Only the
    // name, initial path, pass code and OK stay usable.
    for (QWidget* control : std::initializer_list<QWidget*>{form->endPointPopupButton,
             form->endPointSchemeSegmentedControl, form->accessKeyIDTextField, form->secretAccessKeyTextField})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->nameTextField, form->initialPathTextField, form->passCodeButton, form->okButton})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

TEST_F(KindFormsTest, TheCompatibleFormSavesOnlyAnEndpointWithItsScheme)
{
    struct Case {
        const char* endPoint;
        bool saved;
    };
    const Case cases[] = {
        {"https://h", true}, {"http://h:9000/p", true}, {"https://", true},
        {"h", false}, {"HTTPS://h", false}, {" https://h", false}, {"ftp://h", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endPoint);
        accessor.added.clear();
        accessor.alerts.clear();
        auto form = CompatibleForm::makeNew(&accessor);
        // Parented and shown so that the focus check below can hold.
        form->setParent(&window);
        form->show();
        // OK stays disabled until the keys and the endpoint all have text. The scheme is checked
        // only when OK is pressed.
        EXPECT_FALSE(form->okButton->isEnabled());
        fillKeys(*form);
        EXPECT_FALSE(form->okButton->isEnabled()) << "the endpoint is required";
        type(form->endPointTextField, c.endPoint);
        ASSERT_TRUE(form->okButton->isEnabled());
        QTest::mouseClick(form->okButton, Qt::LeftButton);
        if (c.saved) {
            ASSERT_EQ(accessor.added.size(), 1u);
            EXPECT_EQ(dynamic_cast<AmazonS3CompatibleAccount&>(*accessor.added[0]).endPoint(), c.endPoint);
            EXPECT_TRUE(accessor.alerts.empty());
        } else {
            // A refused endpoint raises the scheme alert, puts focus back in the endpoint field
            // and leaves the form open for editing.
            EXPECT_TRUE(accessor.added.empty());
            EXPECT_EQ(accessor.alerts, std::vector<StringID>{StringID::errorMessageRequiresEndpointScheme});
            EXPECT_TRUE(form->endPointTextField->hasFocus());
            EXPECT_TRUE(form->okButton->isEnabled()) << "still editing";
        }
        // Waits for the queued answer to the add, if there was one, so it cannot land during the
        // next case, then resets the count.
        testsupport::pumpUntil([&] { return accessor.answered == int(accessor.added.size()); });
        accessor.answered = 0;
    }
}

TEST_F(KindFormsTest, TheSignVersionShowsTwoAsSegmentOneAndEverythingElseAsFour)
{
    struct Case {
        const char* stored;
        int segment;
        int saved;
    };
    // Only the stored text 2 shows as segment 1 and saves 2. The texts 4, 5 and 2.0 all show
    // segment 0 and save 4, which is written to the config as text.
    for (const Case& c : {Case{"2", 1, 2}, Case{"4", 0, 4}, Case{"5", 0, 4}, Case{"2.0", 0, 4}}) {
        SCOPED_TRACE(c.stored);
        const AmazonS3CompatibleAccount account(AccountConfig{{"accounttype", "amazons3compatible"},
            {"endpoint", "https://h"}, {"accesskeyid", "AKID"}, {"secretaccesskey", UT::encode("s")},
            {"signversion", c.stored}});
        accessor.connected = true;
        auto form = CompatibleForm::makeEdit(account, &accessor);
        EXPECT_EQ(form->signVersionSegmentedControl->selectedSegment(), c.segment);
        // Unlike the endpoint, the sign version can still be changed while the account is
        // connected.
        EXPECT_TRUE(form->signVersionSegmentedControl->isEnabled()) << "connected";
        EXPECT_FALSE(form->endPointTextField->isEnabled());
        QTest::mouseClick(form->okButton, Qt::LeftButton);
        // After OK the form waits for the accessor's queued answer. In that state the name field
        // is locked but the sign version stays enabled.
        EXPECT_TRUE(form->signVersionSegmentedControl->isEnabled()) << "saving";
        EXPECT_FALSE(form->nameTextField->isEnabled());
        // updated grows across cases, so back() is the save from this case.
        const auto& saved = dynamic_cast<AmazonS3CompatibleAccount&>(*accessor.updated.back());
        EXPECT_EQ(saved.signVersion(), c.saved);
        EXPECT_EQ(saved.config().at("signversion"), std::to_string(c.saved));
    }
    // The user's choice is what a new account saves.
    auto form = CompatibleForm::makeNew(&accessor);
    fillKeys(*form);
    type(form->endPointTextField, "https://h");
    EXPECT_EQ(form->signVersionSegmentedControl->selectedSegment(), 0);
    // Clicking segment 1 on a new form makes it save sign version 2.
    form->signVersionSegmentedControl->segment(1)->click();
    QTest::mouseClick(form->okButton, Qt::LeftButton);
    EXPECT_EQ(dynamic_cast<AmazonS3CompatibleAccount&>(*accessor.added.back()).signVersion(), 2);
}

TEST_F(KindFormsTest, TheVellumcrateFormSavesUserPasswordAndAutoLogin)
{
    auto form = VellumcrateForm::makeNew(&accessor);
    form->setParent(&window);
    form->show();
    // A new form starts with auto-login checked and the password masked.
    EXPECT_TRUE(form->autoLoginButton->isChecked());
    EXPECT_EQ(form->passwordTextField->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form->okButton->isEnabled());
    // A lone space counts as a user ID, so only the missing password still keeps OK disabled.
    type(form->userIDTextField, " ");
    EXPECT_FALSE(form->okButton->isEnabled());
    type(form->passwordTextField, "pw");
    EXPECT_TRUE(form->okButton->isEnabled());
    // Unchecks auto-login before saving.
    form->autoLoginButton->click();
    QTest::mouseClick(form->okButton, Qt::LeftButton);
    // The sign-up link hands the Vellumcrate type to the accessor rather than opening anything
    // itself.
    form->createAccountHyperlinkLabel->clickedHandler();
    EXPECT_EQ(accessor.signUps, std::vector<ZephraAccountType>{ZephraAccountType::vellumcrate});
    EXPECT_EQ(form->createAccountHyperlinkLabel->text(), accountText(StringID::accountEditCreateZephraAccountLinkTitle));
    ASSERT_EQ(accessor.added.size(), 1u);
    const auto config = accessor.added[0]->config();
    // Auto-login turned off is stored as an empty value. The user ID is saved untrimmed and the
    // password encoded.
    EXPECT_EQ(config.at("autologin"), "");
    EXPECT_EQ(config.at("userid"), " ");
    EXPECT_EQ(config.at("password"), UT::encode("pw"));
}

TEST_F(KindFormsTest, AVellumcrateAccountEditedShowsItsDecodedPassword)
{
    auto account = stored<VellumcrateAccount>();
    account->setUserID("user");
    account->setEncodedPassword(UT::encode("pw"));
    account->setAutoLogin(false);
    accessor.connected = true;
    auto form = VellumcrateForm::makeEdit(*account, &accessor);
    // An edit form shows the stored password decoded.
    EXPECT_EQ(form->passwordTextField->text(), "pw");
    EXPECT_FALSE(form->autoLoginButton->isChecked());
    // While connected, the user ID and password are locked, but auto-login, name, pass code,
    // initial path and OK stay enabled.
    EXPECT_FALSE(form->userIDTextField->isEnabled());
    EXPECT_FALSE(form->passwordTextField->isEnabled());
    for (QWidget* control : std::initializer_list<QWidget*>{form->nameTextField, form->autoLoginButton,
             form->passCodeButton, form->initialPathTextField, form->okButton})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();

    // A password that does not decode shows as an empty field, and since the password is required,
    // OK stays disabled.
    account->setEncodedPassword("undecodable");
    accessor.connected = false;
    auto undecodable = VellumcrateForm::makeEdit(*account, &accessor);
    EXPECT_EQ(undecodable->passwordTextField->text(), "");
    EXPECT_FALSE(undecodable->okButton->isEnabled());
}

TEST_F(KindFormsTest, EachKindOpensItsOwnFormOnACopyOfItself)
{
    auto zephra = stored<ZephraAccount>();
    auto amazon = stored<AmazonS3Account>();
    amazon->setEndPoint("https://s3-eu-west-1.amazonaws.com");
    auto compatible = stored<AmazonS3CompatibleAccount>();
    compatible->setEndPoint("http://127.0.0.1:9000");
    auto vellumcrate = stored<VellumcrateAccount>();
    vellumcrate->setUserID("user");
    // Whatever the kind, makeEditView returns a form in edit mode whose shared fields are found by
    // object name.
    for (const std::shared_ptr<AccountBase>& account :
        std::vector<std::shared_ptr<AccountBase>>{zephra, amazon, compatible, vellumcrate}) {
        SCOPED_TRACE(account->accountType());
        std::unique_ptr<AccountEditView> form = account->makeEditView(&accessor);
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->editMode());
        EXPECT_EQ(form->findChild<QLineEdit*>("nameTextField")->text(), "work");
        EXPECT_EQ(form->findChild<QLineEdit*>("initialPathTextField")->text(), "/bucket/");
    }
    // Each kind's form is of its own class and shows that kind's own field: the region taken from
    // the endpoint, the endpoint text, or the user ID.
    EXPECT_TRUE(dynamic_cast<ZephraAccountEditView*>(zephra->makeEditView(&accessor).get()));
    EXPECT_EQ(regionOf(dynamic_cast<AmazonForm&>(*amazon->makeEditView(&accessor))), "eu-west-1");
    EXPECT_EQ(dynamic_cast<CompatibleForm&>(*compatible->makeEditView(&accessor)).endPointTextField->text(),
        "http://127.0.0.1:9000");
    EXPECT_EQ(dynamic_cast<VellumcrateForm&>(*vellumcrate->makeEditView(&accessor)).userIDTextField->text(), "user");
}

TEST_F(KindFormsTest, EachCreatorGivesANewFormOrItsEmptyOne)
{
    // Maps a form back to its account through the form's concrete class, or returns null for a
    // class not listed.
    const auto accountOf = [](AccountEditView& form) -> std::shared_ptr<AccountBase> {
        if (auto* f = dynamic_cast<ZephraAccountEditView*>(&form))
            return f->account();
        if (auto* f = dynamic_cast<AmazonForm*>(&form))
            return f->account();
        if (auto* f = dynamic_cast<CompatibleForm*>(&form))
            return f->account();
        if (auto* f = dynamic_cast<VellumcrateForm*>(&form))
            return f->account();
        return nullptr;
    };
    const std::vector<std::pair<std::shared_ptr<AccountCreator>, std::string>> creators{
        {std::make_shared<ZephraAccountCreator>(), "zephra"},
        {std::make_shared<AmazonS3AccountCreator>(), "amazons3"},
        {std::make_shared<AmazonS3CompatibleAccountCreator>(), "amazons3compatible"},
        {std::make_shared<VellumcrateAccountCreator>(), "vellumcrate"},
    };
    // Two forms from one creator each hold a new account of the creator's type, in new mode, with
    // its own 36-character ID and no pass code set. Verifying an empty pass code against it
    // succeeds.
    for (const auto& [creator, type] : creators) {
        SCOPED_TRACE(type);
        auto first = creator->makeEditView(&accessor);
        auto second = creator->makeEditView(&accessor);
        EXPECT_FALSE(first->editMode());
        const auto account = accountOf(*first);
        ASSERT_TRUE(account);
        EXPECT_EQ(account->accountType(), type);
        EXPECT_EQ(account->id().size(), 36u);
        EXPECT_NE(account->id(), accountOf(*second)->id());
        EXPECT_FALSE(AccountPassCode::hasPassCode(*account));
        EXPECT_TRUE(AccountPassCode::verify("", *account->encodedPassCode(), *account));
    }
    // The Dropbox and Google Drive creators return forms of their own classes with no child
    // widgets.
    auto dropbox = DropboxAccountCreator().makeEditView(&accessor);
    auto googleDrive = GoogleDriveAccountCreator().makeEditView(&accessor);
    EXPECT_TRUE(dynamic_cast<DropboxAccountEditView*>(dropbox.get()));
    EXPECT_TRUE(dynamic_cast<GoogleDriveAccountEditView*>(googleDrive.get()));
    EXPECT_TRUE(dropbox->findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(googleDrive->findChildren<QWidget*>().isEmpty());
}

}  // namespace
