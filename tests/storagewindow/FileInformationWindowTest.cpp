// The file information window over objects of the test S3 server and over local items.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

#include "account/AmazonS3CompatibleAccount.h"
#include "lib/FileInfo.h"
#include "lib/ImageManager.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/UT.h"
#include "lib/view/Window.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/StorageRequest.h"
#include "storagewindow/FileInformationWindow.h"
#include "support/HttpCall.h"
#include "support/S3TestServer.h"
#include "support/TestSupport.h"

namespace {

using testsupport::S3Fault;
using testsupport::S3TestServer;

using namespace std::chrono_literals;

// The object that connectWithObject puts into the test bucket, with the body "p".
constexpr const char* OBJECT_NAME = "p.txt";

// A rule on the object's access list (GET or PUT "?acl").
S3Fault aclFault(const std::string& method, const std::string& pathPattern, S3Fault::Action action,
                 const std::string& message = {})
{
    // The fault matches requests whose query is exactly "acl", for the given method and path
    // pattern. Only the error action gets a status, a code and a message: 503, ServiceUnavailable,
    // and the caller's text. The stall action sets none of these.
    S3Fault fault;
    fault.method = method;
    fault.pathPattern = pathPattern;
    fault.queryPattern = "^acl$";
    fault.action = action;
    if (action == S3Fault::Action::error) {
        fault.status = 503;
        fault.code = "ServiceUnavailable";
        fault.message = message;
    }
    return fault;
}

// Looks up a string for a given language, replacing placeholders such as "@TARGET" and "@ACCOUNT".
std::string textIn(Language language, StringID id, const StringManager::Replacements& replacements = {})
{
    return StringManager::shared().string(language, id, replacements);
}

std::string english(StringID id)
{
    return textIn(Language::en, id);
}

class RecordingDelegate : public FileInformationWindowDelegate {
public:
    void fileInformationWindowWillClose(FileInformationWindow* window) override { closed.push_back(window); }
    std::vector<FileInformationWindow*> closed;
};

QImage imageOf(const QLabel& label)
{
    return label.pixmap().toImage();
}

// Renders the folder icon at the label's size and device pixel ratio, so it equals imageOf only
// when the label shows that icon.
QImage folderImage(const QLabel& label)
{
    return ImageManager::shared().image(ImageID::folder).pixmap(label.size(), label.devicePixelRatioF()).toImage();
}

// Only visible message boxes count, so alerts already closed but not yet deleted are ignored.
QList<QMessageBox*> alerts()
{
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes.append(box);
    return boxes;
}

// One window per test, shown; closed (and so deleted) at the end if still open.
class FileInformationWindowTest : public testsupport::S3ServerTest {
protected:
    void SetUp() override
    {
        // The language is forced to English so expected texts can be predicted. The account points
        // at the local test server over plain http, with the server's keys and the secret stored
        // in its encoded form.
        S3ServerTest::SetUp();
        m_savedLanguage = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
        account = std::make_shared<AmazonS3CompatibleAccount>(AccountBase::makeID());
        account->setEndPoint("http://" + server().endpoint());
        account->setAccessKeyID(S3TestServer::accessKeyId());
        account->setEncodedSecretAccessKey(UT::encode(S3TestServer::secretAccessKey()));
    }

    void TearDown() override
    {
        // Remaining windows are closed and the test waits until all are deleted, before closing
        // alerts, clearing faults and restoring the language.
        for (const auto& window : m_windows)
            if (window)
                window->close();
        EXPECT_TRUE(testsupport::pumpUntil([this] {
            return std::all_of(m_windows.begin(), m_windows.end(), [](const auto& w) { return w.isNull(); });
        }));
        for (QMessageBox* box : alerts())
            box->close();
        server().clearFaults();
        SystemInfos::setLanguage(m_savedLanguage);
    }

    // The account's root, listed, with the test bucket's object OBJECT_NAME listed too.
    void connectWithObject()
    {
        ASSERT_TRUE(server().putObject(bucket, OBJECT_NAME, "p"));
        bool connected = false;
        // The completion hands back the account's root item, which the later lookups need.
        account->connect(false, [&](std::shared_ptr<StorageItem> item, std::optional<StorageError> error) {
            EXPECT_EQ(error, std::nullopt);
            root = std::move(item);
            connected = true;
        });
        ASSERT_TRUE(testsupport::pumpUntil([&] { return connected; }, 30s));
        ASSERT_TRUE(root);
        bucketItem = childNamed(*root, bucket);
        ASSERT_TRUE(bucketItem);
        bool listed = false;
        // A bucket's children are known only after listing, so the object is looked up after this
        // request completes.
        const auto listing = bucketItem->enumChildrenRequest();
        listing->execute([&](std::optional<StorageError> error) {
            EXPECT_EQ(error, std::nullopt);
            listed = true;
        });
        ASSERT_TRUE(testsupport::pumpUntil([&] { return listed; }, 30s));
        object = childNamed(*bucketItem, OBJECT_NAME);
        ASSERT_TRUE(object);
    }

    static std::shared_ptr<StorageItem> childNamed(const StorageItem& folder, const std::string& name)
    {
        // An unlisted folder has no children value, which is read here as an empty list.
        for (const auto& child : folder.children().value_or(StorageItem::Children{}))
            if (child->name() == name)
                return child;
        return nullptr;
    }

    // The window is created with new and deletes itself on close. It is tracked through a QPointer
    // so TearDown can close it and wait for its deletion.
    FileInformationWindow* open(const std::shared_ptr<StorageItem>& item)
    {
        auto* window = new FileInformationWindow;
        m_windows.append(window);
        window->setUp(delegate, item, account);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // An anchored regular expression for the object's path, used by the access-list faults.
    std::string objectPath() const { return "^/" + bucket + "/" + OBJECT_NAME + "$"; }
    // The object as someone without keys sees it.
    long unsignedStatus() const
    {
        // A GET with no signature: 403 while the object is private, 200 once it is public.
        return testsupport::httpCall("GET", server().baseUrl() + "/" + bucket + "/" + OBJECT_NAME).status;
    }
    int aclRequests(const std::string& method)
    {
        int count = 0;
        for (const auto& record : server().requestLog())
            count += record.method == method && record.query == "acl" ? 1 : 0;
        return count;
    }
    // The one read of the access list has reached the server and its answer is held there,
    // so a release now finds it.
    bool aclReadHeld()
    {
        // True when exactly one access-list read is logged and it carries a status, that is, the
        // server has received it and holds its answer.
        const auto log = server().requestLog();
        return std::count_if(log.begin(), log.end(), [](const auto& record) {
                   return record.method == "GET" && record.query == "acl";
               }) == 1 &&
               std::any_of(log.begin(), log.end(), [](const auto& record) {
                   return record.method == "GET" && record.query == "acl" && record.status != 0;
               });
    }

    static bool idle(const FileInformationWindow& window)
    {
        // Idle means both spinners are hidden. The window shows them while an access-list request
        // is in flight.
        return window.aclPrivateProgressIndicator->isHidden() && window.aclPublicProgressIndicator->isHidden();
    }
    // The access pane in one line: "busy" or "idle", each radio on or off (and "-" when
    // disabled), and Apply.
    static std::string accessPane(const FileInformationWindow& window)
    {
        // Writes "on" or "off" and adds "-" when the radio is disabled.
        const auto state = [](const QAbstractButton* button) {
            return std::string(button->isChecked() ? "on" : "off") + (button->isEnabled() ? "" : "-");
        };
        // Busy needs both spinners visible. Exactly one visible is written as "one spinner", so no
        // expected line matches it.
        const bool busy = window.aclPrivateProgressIndicator->isVisible() && window.aclPublicProgressIndicator->isVisible();
        return std::string(busy ? "busy" : idle(window) ? "idle" : "one spinner") + " private " +
               state(window.aclPrivateRadioButton) + " public " + state(window.aclPublicRadioButton) + " apply " +
               (window.aclApplyButton->isEnabled() ? "enabled" : "disabled");
    }

    std::shared_ptr<AmazonS3CompatibleAccount> account;
    std::shared_ptr<StorageItem> root;
    std::shared_ptr<StorageItem> bucketItem;
    std::shared_ptr<StorageItem> object;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

private:
    QList<QPointer<FileInformationWindow>> m_windows;
    Language m_savedLanguage = Language::system;
};

TEST_F(FileInformationWindowTest, HeldReadShowsBusyThenTheReadPermissionOverPlainHttp)
{
    ASSERT_NO_FATAL_FAILURE(connectWithObject());
    // The stall fault makes the server hold its answer to the access-list read until
    // releaseStalls.
    ASSERT_GT(server().addFault(aclFault("GET", objectPath(), S3Fault::Action::stall)),
              0);
    auto* window = open(object);

    ASSERT_TRUE(testsupport::pumpUntil([&] { return aclReadHeld(); }));
    // While the read is held, both radios are off and disabled and Apply is disabled, yet the
    // pane's label stays enabled.
    EXPECT_EQ(accessPane(*window), "busy private off- public off- apply disabled");
    EXPECT_TRUE(window->aclConfigrationLabel->isEnabled());

    ASSERT_TRUE(server().releaseStalls());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return idle(*window); }));
    // The released read reports the object as private, so the private radio is on and Apply is
    // enabled.
    EXPECT_EQ(accessPane(*window), "idle private on public off apply enabled");
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(aclRequests("GET"), 1) << "one read, outside any queue";

    // Plain http: the http address first, the https one still offered.
    EXPECT_TRUE(window->webURLHTTPRadioButton->isChecked());
    EXPECT_FALSE(window->webURLHTTPSRadioButton->isChecked());
    EXPECT_TRUE(window->webURLHTTPSRadioButton->isEnabled());
    EXPECT_TRUE(window->webURLHTTPRadioButton->isEnabled());
    EXPECT_EQ(window->webURLText->text().toStdString(), object->publicURL(false));
    EXPECT_TRUE(window->webURLText->text().startsWith("http://"));

    QTest::mouseClick(window->webURLHTTPSRadioButton, Qt::LeftButton);
    EXPECT_TRUE(window->webURLHTTPSRadioButton->isChecked());
    EXPECT_FALSE(window->webURLHTTPRadioButton->isChecked());
    EXPECT_EQ(window->webURLText->text().toStdString(), object->publicURL(true));
    EXPECT_TRUE(window->webURLText->text().startsWith("https://"));

    // Back by the other radio of the pair.
    QTest::mouseClick(window->webURLHTTPRadioButton, Qt::LeftButton);
    EXPECT_FALSE(window->webURLHTTPSRadioButton->isChecked());
    EXPECT_TRUE(window->webURLText->text().startsWith("http://"));

    // Copy puts the address currently shown onto the clipboard.
    window->webURLCopyButton->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window->webURLText->text());
}

TEST_F(FileInformationWindowTest, FailedReadLeavesNoPermissionAndNoAlert)
{
    ASSERT_NO_FATAL_FAILURE(connectWithObject());
    // The error fault answers the read with a 503.
    ASSERT_GT(server().addFault(aclFault("GET", objectPath(), S3Fault::Action::error)),
              0);
    auto* window = open(object);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return idle(*window); }));
    // A failed read leaves both radios off and disabled, with no alert.
    EXPECT_EQ(accessPane(*window), "idle private off- public off- apply disabled");
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(FileInformationWindowTest, ApplyWritesThePermissionAndAFailedWriteShowsOneAlert)
{
    ASSERT_NO_FATAL_FAILURE(connectWithObject());
    auto* window = open(object);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return idle(*window); }));
    ASSERT_EQ(accessPane(*window), "idle private on public off apply enabled");
    // Before any change, a GET without keys is refused, which confirms the object starts out
    // private.
    EXPECT_EQ(unsignedStatus(), 403);

    QTest::mouseClick(window->aclPublicRadioButton, Qt::LeftButton);
    EXPECT_EQ(accessPane(*window), "idle private off public on apply enabled");
    QTest::mouseClick(window->aclApplyButton, Qt::LeftButton);
    // Right after Apply, the pane is busy and the radios and Apply are disabled until the write
    // completes.
    EXPECT_EQ(accessPane(*window), "busy private off- public on- apply disabled");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return idle(*window); }));
    EXPECT_EQ(unsignedStatus(), 200);
    EXPECT_EQ(accessPane(*window), "idle private off public on apply enabled");
    EXPECT_TRUE(alerts().isEmpty());

    // Back to private, refused by the server.
    ASSERT_GT(server().addFault(aclFault("PUT", objectPath(), S3Fault::Action::error, "refused for the test")),
              0);
    QTest::mouseClick(window->aclPrivateRadioButton, Qt::LeftButton);
    QTest::mouseClick(window->aclApplyButton, Qt::LeftButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return idle(*window) && !alerts().isEmpty(); }));
    const auto boxes = alerts();
    ASSERT_EQ(boxes.size(), 1);
    // The alert's main text is the text for networkError, and its detail is the server's error
    // code and message on two lines.
    EXPECT_EQ(boxes.front()->text().toStdString(),
              StringManager::shared().errorText(StorageError::Code::networkError).value_or("?"));
    EXPECT_EQ(boxes.front()->informativeText().toStdString(), "ServiceUnavailable\nrefused for the test");
    EXPECT_EQ(accessPane(*window), "idle private on public off apply enabled") << "the user's choice stays";
    EXPECT_EQ(unsignedStatus(), 200) << "the refused write changed nothing";
}

TEST_F(FileInformationWindowTest, ItemsWithoutCapabilitiesFoldersAndBuckets)
{
    ASSERT_NO_FATAL_FAILURE(connectWithObject());
    const auto localRoot = std::make_shared<LocalFileStorageItem>();
    // The arguments are the parent, whether it is a folder, the name, the size in bytes and an
    // optional date.
    const auto localFile = std::make_shared<LocalFileStorageItem>(localRoot, false, "notes.txt", 1500, std::nullopt);
    const auto localFolder = std::make_shared<LocalFileStorageItem>(localRoot, true, "docs", std::nullopt, std::nullopt);
    const std::string folderText = english(StringID::folder);
    const std::string bucketKind = english(StringID::amazonS3BucketDisplayName);
    // The bucket's kind must differ from the folder text, or the type column could not tell the
    // two rows apart.
    ASSERT_NE(bucketKind, folderText);

    struct Row {
        const char* name;
        std::shared_ptr<StorageItem> item;
        bool folderImage;
        std::string size;
        std::string type;
        bool permission;
    };
    const std::vector<Row> rows = {
        {"local file", localFile, false, "1.5 KB", FileInfo::typeDescription(FileInfo::typeIdentifier("notes.txt")),
         false},
        {"local folder", localFolder, true, "", folderText, false},
        {"bucket", bucketItem, true, "", bucketKind, true},
    };
    ASSERT_FALSE(rows[0].type.empty()) << "the MIME database knows text files";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server().clearLog();
        auto* window = open(row.item);
        // Only folders and buckets show the folder icon, so comparing pixels separates them from
        // the file.
        EXPECT_EQ(imageOf(*window->fileIconImageView) == folderImage(*window->fileIconImageView), row.folderImage);
        EXPECT_FALSE(window->fileIconImageView->pixmap().isNull());
        EXPECT_EQ(window->fileSizeLabel->text().toStdString(), row.size);
        EXPECT_EQ(window->informationSizeText->text().toStdString(), row.size);
        EXPECT_EQ(window->informationTypeText->text().toStdString(), row.type);
        // The place always shows the account's type name, even for local items.
        EXPECT_EQ(window->informationPlaceText->text().toStdString(), account->typeName());
        // The bucket row has the permission capability, so the disabled-pane checks do not apply
        // to it.
        if (row.permission)
            continue;
        // No capability at all: nothing is read and every control that acts is off.
        EXPECT_EQ(accessPane(*window), "idle private off- public off- apply disabled");
        EXPECT_FALSE(window->aclConfigrationLabel->isEnabled());
        EXPECT_FALSE(window->webURLLabel->isEnabled());
        EXPECT_FALSE(window->webURLText->isEnabled());
        EXPECT_FALSE(window->webURLCopyButton->isEnabled());
        EXPECT_FALSE(window->webURLHTTPSRadioButton->isEnabled());
        EXPECT_FALSE(window->webURLHTTPRadioButton->isEnabled());
        EXPECT_TRUE(window->webURLText->text().isEmpty());
        window->close();
    }
    EXPECT_EQ(aclRequests("GET"), 0) << "local items read nothing from the server";
}

TEST_F(FileInformationWindowTest, TextsFollowTheLanguageAndKeepRadiosAndFolding)
{
    const auto localRoot = std::make_shared<LocalFileStorageItem>();
    const auto date = std::chrono::system_clock::now();
    // The name contains markup, so the labels must show it as plain text.
    const auto file = std::make_shared<LocalFileStorageItem>(localRoot, false, "a <b>.txt", 1500, date);
    auto* window = open(file);

    // Reads each caption afresh at every call, paired with the string it should show.
    const auto captions = [window] {
        return std::vector<std::pair<QString, StringID>>{
            {window->aclConfigrationLabel->text(), StringID::fileInformationACLTitle},
            {window->aclPrivateRadioButton->text(), StringID::fileInformationACLPrivateTitle},
            {window->aclPublicRadioButton->text(), StringID::fileInformationACLPublilcTitle},
            {window->aclApplyButton->text(), StringID::fileInformationACLApplyButtonTitle},
            {window->webURLLabel->text(), StringID::fileInformationURLTitle},
            {window->webURLCopyButton->text(), StringID::fileInformationURLCopyButtonTitle},
            {window->informationTitleLabel->text(), StringID::fileInformationInfoTitle},
            {window->informationTypeLabel->text(), StringID::fileInformationInfoTypeTitle},
            {window->informationSizeLabel->text(), StringID::fileInformationInfoSizeTitle},
            {window->informationPlaceLabel->text(), StringID::fileInformationInfoPlaceTitle},
        };
    };
    const auto expectTexts = [&](Language language) {
        SCOPED_TRACE(name(language));
        const std::string kind = account->typeName();
        // The title fills @ACCOUNT with the account's type name and @TARGET with the raw item
        // name. The creation line uses FileInfo::dateText of the item's date.
        EXPECT_EQ(window->windowTitle().toStdString(),
                  textIn(language, StringID::fileInformationTitle, {{"@ACCOUNT", kind}, {"@TARGET", "a <b>.txt"}}));
        EXPECT_EQ(window->creationDateLabel->text().toStdString(),
                  textIn(language, StringID::fileInformationCreationTitle, {{"@TARGET", FileInfo::dateText(date)}}));
        EXPECT_EQ(window->fileNameLabel->text(), "a <b>.txt");
        EXPECT_EQ(window->fileNameLabel->textFormat(), Qt::PlainText);
        EXPECT_EQ(window->fileSizeLabel->text(), "1.5 KB");
        EXPECT_EQ(window->informationPlaceText->text().toStdString(), kind);
        for (const auto& [shown, id] : captions())
            EXPECT_EQ(shown.toStdString(), textIn(language, id)) << static_cast<int>(id);
    };
    expectTexts(Language::en);

    // Fold one pane and set radios by hand; a language switch keeps both.
    QTest::mouseClick(window->webURLDisclosureButton, Qt::LeftButton);
    // The disclosure button stays disabled while the pane animates, so re-enabling marks the end
    // of the fold.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window->webURLDisclosureButton->isEnabled(); }));
    window->aclPublicRadioButton->setChecked(true);
    window->aclPrivateRadioButton->setChecked(false);
    SystemInfos::setLanguage(Language::ja);
    // After the language is switched, updateTexts must be called for the window to show the new
    // texts.
    window->updateTexts();
    expectTexts(Language::ja);
    // The first caption differs between the two languages, so the check in Japanese is not passing
    // on the English texts.
    EXPECT_NE(captions().front().first.toStdString(), english(StringID::fileInformationACLTitle));
    // The folded pane and the hand-set radios survive the text update.
    EXPECT_FALSE(window->webURLDisclosureButton->isChecked());
    EXPECT_EQ(window->webURLPainView->maximumHeight(), 0);
    EXPECT_TRUE(window->aclConfigrationDisclosureButton->isChecked());
    EXPECT_TRUE(window->aclPublicRadioButton->isChecked());
    EXPECT_FALSE(window->aclPrivateRadioButton->isChecked());
}

TEST_F(FileInformationWindowTest, PanesFoldAndUnfoldToTheirHeight)
{
    const auto localRoot = std::make_shared<LocalFileStorageItem>();
    auto* window = open(std::make_shared<LocalFileStorageItem>(localRoot, false, "f.png", 10, std::nullopt));
    const std::vector<std::pair<QToolButton*, QWidget*>> panes = {
        {window->aclConfigrationDisclosureButton, window->aclConfigrationPainView},
        {window->webURLDisclosureButton, window->webURLPainView},
        {window->informationDisclosureButton, window->informationPainView},
    };
    for (std::size_t index = 0; index < panes.size(); ++index) {
        SCOPED_TRACE(index);
        QToolButton* button = panes[index].first;
        QWidget* body = panes[index].second;
        // The pane's and the window's heights are recorded so unfolding can be checked against
        // them.
        const int height = body->height();
        ASSERT_GT(height, 0);
        const int windowHeight = window->height();

        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(button->isChecked());
        // During the animation, the button is disabled, so the second click is ignored.
        EXPECT_FALSE(button->isEnabled()) << "no second click while the pane moves";
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(button->isChecked()) << "a click on the disabled button does nothing";
        ASSERT_TRUE(testsupport::pumpUntil([&] { return button->isEnabled(); }));
        EXPECT_EQ(body->maximumHeight(), 0);
        // The pane's maximum height is already 0, while its shown height and the window's height
        // shrink over later turns.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return body->height() == 0 && window->height() < windowHeight; }));

        // Unfolding brings both the pane and the window back to their recorded heights.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(button->isChecked());
        EXPECT_FALSE(button->isEnabled());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return button->isEnabled(); }));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return body->height() == height; }));
        EXPECT_TRUE(testsupport::pumpUntil([&] { return window->height() == windowHeight; }));
    }
}

TEST_F(FileInformationWindowTest, CtrlWClosesAndTellsTheDelegateOnce)
{
    const auto localRoot = std::make_shared<LocalFileStorageItem>();
    QPointer<FileInformationWindow> window =
        open(std::make_shared<LocalFileStorageItem>(localRoot, false, "f.txt", 1, std::nullopt));
    window->activateWindow();
    // Ctrl+W is sent to a focused child widget, so the shortcut must work from anywhere in the
    // window.
    window->webURLCopyButton->setFocus();
    QTest::keyClick(window->webURLCopyButton, Qt::Key_W, Qt::ControlModifier);
    // The raw pointer is kept for comparison, since the QPointer becomes null when the window is
    // deleted.
    FileInformationWindow* closed = window.data();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.isNull(); }));
    ASSERT_EQ(delegate->closed.size(), 1u);
    EXPECT_EQ(delegate->closed.front(), closed);
}

TEST_F(FileInformationWindowTest, ClosingDuringAHeldReadThenReleasingChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(connectWithObject());
    ASSERT_GT(server().addFault(aclFault("GET", objectPath(), S3Fault::Action::stall)),
              0);
    QPointer<FileInformationWindow> window = open(object);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return aclReadHeld(); }));
    // The window closes while its access-list read is still held by the server.
    window->close();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.isNull(); }));
    EXPECT_EQ(delegate->closed.size(), 1u);

    ASSERT_TRUE(server().releaseStalls());
    // The item learns the permission in the same turn as the window's completion runs.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return object->permission().has_value(); }));
    // The late answer still reaches the item, but it shows no alert and does not notify the
    // delegate a second time.
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(delegate->closed.size(), 1u);
}

TEST(FileInformationWindowRegistry, LoadsByNameAndDeletesItselfOnClose)
{
    // The window must be registered before loadWindow can find it by name.
    FileInformationWindow::registerWindow();
    QPointer<FileInformationWindow> window =
        Window::loadWindow<FileInformationWindow>(FileInformationWindow::WINDOW_NAME, nullptr);
    ASSERT_TRUE(window);
    // Loaded windows delete themselves on close, which the tests rely on when they wait for a
    // QPointer to become null.
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    window->close();
    // A deleteLater made outside any event handler waits for the loop proper: run it here.
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
}

}  // namespace
