// A recording accessor for the account forms, with a shown window to carry sheets.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

#include "account/AccountEditView.h"
#include "account/AccountTexts.h"
#include "lib/view/ViewControllerBase.h"
#include "lib/view/WindowBase.h"
#include "support/TestSupport.h"

class RecordingAccessor : public AccountEditViewAccessor {
public:
    explicit RecordingAccessor(QWidget* window) : m_window(window) {}

    void addAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion) override
    {
        added.push_back(account);
        answerLater(std::move(completion));
    }
    void updateAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion) override
    {
        updated.push_back(account);
        answerLater(std::move(completion));
    }
    void editDidFinish(AccountEditView* form) override { finished.push_back(form); }
    bool isAccountConnected(const Account&) override { return connected; }
    void showAlert(StringID id) override { alerts.push_back(id); }
    void presentSheet(ViewControllerBase* sheet) override
    {
        ++presented;
        sheet->presentAsSheet(m_window);
    }
    void openSignUpPage(ZephraAccountType type) override { signUps.push_back(type); }

    bool connected = false;
    bool success = true;
    std::vector<std::shared_ptr<Account>> added, updated;
    std::vector<AccountEditView*> finished;
    std::vector<StringID> alerts;
    std::vector<ZephraAccountType> signUps;
    int presented = 0;
    int answered = 0;

private:
    // The account window answers on a later pass of the main queue.
    void answerLater(std::function<void(bool)> completion)
    {
        QMetaObject::invokeMethod(
            qApp,
            [this, completion = std::move(completion)] {
                ++answered;
                completion(success);
            },
            Qt::QueuedConnection);
    }

    QWidget* m_window;
};

// A shown window for the sheets, English texts, and the recording accessor.
class AccountFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousLanguage = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
        window.resize(500, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        SystemInfos::setLanguage(previousLanguage);
        // Leaves no sheet or alert behind for the next test.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget != &window && widget->isVisible())
                widget->close();
        }
        testsupport::pumpFor(std::chrono::milliseconds(10));
    }

    // The open sheet of the given class, once it is up.
    template <class Sheet>
    Sheet* openSheet()
    {
        Sheet* sheet = nullptr;
        testsupport::pumpUntil([&] {
            sheet = dynamic_cast<Sheet*>(QApplication::activeModalWidget());
            return sheet != nullptr;
        });
        return sheet;
    }

    // The alert box shown on `widget`'s window, if any.
    static QMessageBox* alertOn(QWidget* widget)
    {
        for (QMessageBox* box : widget->window()->findChildren<QMessageBox*>()) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }

    static void type(QLineEdit* field, const QString& text) { QTest::keyClicks(field, text); }

    Language previousLanguage = Language::system;
    WindowBase window;
    RecordingAccessor accessor{&window};
};
