// An account on any other service that speaks S3 at an endpoint the user typed, signed
// with version 4 or 2. Main thread only.
#pragma once

#include "account/AccountBase.h"

class AmazonS3CompatibleAccount final : public S3AccountBase {
public:
    static constexpr const char* ACCOUNT_TYPE = "amazons3compatible";
    static constexpr const char* CONFIG_ENDPOINT_KEY = "endpoint";
    static constexpr const char* CONFIG_SIGNVERSION_KEY = "signversion";

    static bool isConfig(const AccountConfig& config) { return hasType(config, ACCOUNT_TYPE); }

    explicit AmazonS3CompatibleAccount(std::string id) : S3AccountBase(std::move(id)) {}
    explicit AmazonS3CompatibleAccount(const AccountConfig& config) : S3AccountBase(config) { readConfig(config); }

    const char* accountType() const override { return ACCOUNT_TYPE; }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
    AccountConfig config() const override;

    const std::string& endPoint() const { return m_endPoint; }
    void setEndPoint(std::string endPoint) { m_endPoint = std::move(endPoint); }
    // 2 or 4.
    int signVersion() const { return m_signVersion; }
    // Anything but 2 is 4.
    void setSignVersion(int signVersion) { m_signVersion = signVersion == 2 ? 2 : 4; }

protected:
    void readConfig(const AccountConfig& config) override;
    std::string serviceEndPoint() const override { return m_endPoint; }
    bool signsWithVersion2() const override { return m_signVersion == 2; }
    StringID typeNameID() const override { return StringID::amazonS3CompatibleAccountName; }
    ImageID imageID() const override { return ImageID::amazons3compatible; }

private:
    std::string m_endPoint;
    int m_signVersion = 4;
};
