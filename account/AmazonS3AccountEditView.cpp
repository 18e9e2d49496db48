#include "account/AmazonS3AccountEditView.h"

#include <QComboBox>
#include <QLabel>
#include <QUrl>

#include "Bucketry/S3EndPoints.h"
#include "account/AccountFormControls.h"
#include "account/AccountTexts.h"
#include "account/S3AccountFormFields.h"

using accountform::field;
using accountform::named;

namespace {

// The last region that is the default of the interface language; else the first.
int defaultRegionIndex()
{
    const std::string language = name(SystemInfos::effectiveLanguage());
    int index = 0;
    const auto& endPoints = S3EndPoints();
    for (std::size_t i = 0; i < endPoints.size(); ++i) {
        if (endPoints[i].languageDefault == language)
            index = static_cast<int>(i);
    }
    return index;
}

// The host of an endpoint text: "" when it has none, the whole text when it is no URL.
QString hostOf(const QString& endPoint)
{
    const QUrl url(endPoint, QUrl::StrictMode);
    return url.isValid() ? url.host() : endPoint;
}

}  // namespace

std::unique_ptr<AmazonS3AccountEditView> AmazonS3AccountEditView::makeNew(AccountEditViewAccessor* accessor)
{
    return makeNewForm<AmazonS3AccountEditView, AmazonS3Account>(NIB_NAME, accessor);
}

std::unique_ptr<AmazonS3AccountEditView> AmazonS3AccountEditView::makeEdit(const Account& account,
    AccountEditViewAccessor* accessor)
{
    return makeEditForm<AmazonS3AccountEditView, AmazonS3Account>(NIB_NAME, account, accessor);
}

AmazonS3AccountEditView::AmazonS3AccountEditView()
    : descriptionLabel(named(new QLabel(this), "descriptionLabel"))
    , nameTextField(field(this, "nameTextField"))
    , endPointPopupButton(named(new QComboBox(this), "endPointPopupButton"))
    , endPointSchemeSegmentedControl(
          named(new SegmentedControl(this, {"https", "http"}), "endPointSchemeSegmentedControl"))
    , accessKeyIDTextField(field(this, "accessKeyIDTextField"))
    , secretAccessKeyTextField(field(this, "secretAccessKeyTextField", true))
    , initialPathTextField(field(this, "initialPathTextField"))
    , passCodeButton(named(new QPushButton(this), "passCodeButton"))
    , okButton(named(new QPushButton(this), "okButton"))
{
    accountform::layOut(this,
        {descriptionLabel, nameTextField, endPointPopupButton, endPointSchemeSegmentedControl, accessKeyIDTextField,
            secretAccessKeyTextField, initialPathTextField},
        passCodeButton, okButton);

    for (QLineEdit* watched : {nameTextField, accessKeyIDTextField, secretAccessKeyTextField})
        watch(watched);
    setUpButtons(passCodeButton, okButton);
    m_groups.connection = {
        endPointPopupButton, endPointSchemeSegmentedControl, accessKeyIDTextField, secretAccessKeyTextField};
    m_groups.options = {nameTextField, passCodeButton};
    m_groups.required = {accessKeyIDTextField, secretAccessKeyTextField};

    fillRegions(defaultRegionIndex());
    updateTexts();
    updateControls();
}

void AmazonS3AccountEditView::fillRegions(int selectedIndex)
{
    const bool japanese = SystemInfos::effectiveLanguage() == Language::ja;
    endPointPopupButton->clear();
    for (const S3EndPoint& endPoint : S3EndPoints()) {
        const std::string& displayName = japanese ? endPoint.jpName : endPoint.name;
        endPointPopupButton->addItem(QString::fromStdString(displayName + " (" + endPoint.endPoint + ")"));
    }
    endPointPopupButton->setCurrentIndex(selectedIndex);
}

void AmazonS3AccountEditView::updateTexts()
{
    descriptionLabel->setText(accountText(StringID::amazonS3AccountName));
    accountform::setS3FieldTexts(*this);
    fillRegions(std::max(endPointPopupButton->currentIndex(), 0));
}

void AmazonS3AccountEditView::becomeFirstResponder()
{
    accessKeyIDTextField->setFocus();
}

void AmazonS3AccountEditView::showAccount(const AmazonS3Account& account)
{
    accountform::showS3Fields(*this, account);

    const QString endPoint = QString::fromStdString(account.endPoint());
    const QString host = hostOf(endPoint);
    int index = 0;
    const auto& endPoints = S3EndPoints();
    for (std::size_t i = 0; i < endPoints.size(); ++i) {
        if (host.compare(QString::fromStdString(endPoints[i].endPoint), Qt::CaseInsensitive) == 0) {
            index = static_cast<int>(i);
            break;
        }
    }
    endPointPopupButton->setCurrentIndex(index);
    // Only the exact lower-case prefix means http.
    endPointSchemeSegmentedControl->setSelectedSegment(endPoint.startsWith("http://", Qt::CaseSensitive) ? 1 : 0);
    updateControls();
}

std::shared_ptr<AccountBase> AmazonS3AccountEditView::makeAccount()
{
    // A port, a path or a host outside the table is not kept: the region decides.
    const int index = std::max(endPointPopupButton->currentIndex(), 0);
    const QString scheme = m_schemes.at(endPointSchemeSegmentedControl->selectedSegment());
    accountform::writeS3Fields(*this, *m_account);
    m_account->setEndPoint(scheme.toStdString() + "://" + S3EndPoints().at(index).endPoint);
    return m_account;
}
