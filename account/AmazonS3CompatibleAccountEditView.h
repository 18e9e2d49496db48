// The form of an S3-compatible account: nickname, endpoint URL, access key ID, secret
// access key, signature version, initial folder and pass code. OK takes only an
// endpoint that begins with "http://" or "https://". Main thread only.
#pragma once

#include "account/AccountEditView.h"
#include "account/AmazonS3CompatibleAccount.h"

class QLabel;
class SegmentedControl;

class AmazonS3CompatibleAccountEditView final : public AccountEditView {
public:
    static constexpr const char* NIB_NAME = "AmazonS3CompatibleAccountEditView";

    static std::unique_ptr<AmazonS3CompatibleAccountEditView> makeNew(AccountEditViewAccessor* accessor);
    static std::unique_ptr<AmazonS3CompatibleAccountEditView> makeEdit(const Account& account,
        AccountEditViewAccessor* accessor);

    AmazonS3CompatibleAccountEditView();

    void updateTexts() override;
    void becomeFirstResponder() override;

    const std::shared_ptr<AmazonS3CompatibleAccount>& account() const { return m_account; }

    QLabel* descriptionLabel;
    QLineEdit* nameTextField;
    QLineEdit* endPointTextField;
    QLineEdit* accessKeyIDTextField;
    QLineEdit* secretAccessKeyTextField;
    QLabel* signVersionLabel;
    // Segment 0 version 4, 1 version 2; never disabled.
    SegmentedControl* signVersionSegmentedControl;
    QLineEdit* initialPathTextField;
    QPushButton* passCodeButton;
    QPushButton* okButton;

protected:
    std::shared_ptr<AccountBase> makeAccount() override;
    // Refuses an endpoint without its scheme: alert, focus on the endpoint field.
    bool acceptsCommit(const AccountBase& account) override;

private:
    friend class AccountEditView;

    void showAccount(const AmazonS3CompatibleAccount& account);

    std::shared_ptr<AmazonS3CompatibleAccount> m_account;
};
