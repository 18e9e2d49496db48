// The form of an Amazon S3 account: nickname, region, scheme, access key ID, secret
// access key, initial folder and pass code. The endpoint it saves is the scheme and
// the host of the chosen region. Main thread only.
#pragma once

#include <QStringList>

#include "account/AccountEditView.h"
#include "account/AmazonS3Account.h"

class QComboBox;
class QLabel;
class SegmentedControl;

class AmazonS3AccountEditView final : public AccountEditView {
public:
    static constexpr const char* NIB_NAME = "AmazonS3AccountEditView";

    static std::unique_ptr<AmazonS3AccountEditView> makeNew(AccountEditViewAccessor* accessor);
    static std::unique_ptr<AmazonS3AccountEditView> makeEdit(const Account& account,
        AccountEditViewAccessor* accessor);

    AmazonS3AccountEditView();

    // Also rebuilds the region items in the interface language, keeping the selection.
    void updateTexts() override;
    void becomeFirstResponder() override;

    const std::shared_ptr<AmazonS3Account>& account() const { return m_account; }

    QLabel* descriptionLabel;
    QLineEdit* nameTextField;
    QComboBox* endPointPopupButton;
    // Segment 0 https, 1 http.
    SegmentedControl* endPointSchemeSegmentedControl;
    QLineEdit* accessKeyIDTextField;
    QLineEdit* secretAccessKeyTextField;
    QLineEdit* initialPathTextField;
    QPushButton* passCodeButton;
    QPushButton* okButton;

protected:
    std::shared_ptr<AccountBase> makeAccount() override;

private:
    friend class AccountEditView;

    void showAccount(const AmazonS3Account& account);
    void fillRegions(int selectedIndex);

    // The scheme of each segment, by index.
    const QStringList m_schemes{"https", "http"};
    std::shared_ptr<AmazonS3Account> m_account;
};
