// An account on Amazon S3: the endpoint is "https://" or "http://" and the host of a
// region of the framework's table. Main thread only.
#pragma once

#include "account/AccountBase.h"

class AmazonS3Account final : public S3AccountBase {
public:
    static constexpr const char* ACCOUNT_TYPE = "amazons3";
    static constexpr const char* CONFIG_ENDPOINT_KEY = "endpoint";

    // Whole-text equality: "amazons3compatible" is not this kind.
    static bool isConfig(const AccountConfig& config) { return hasType(config, ACCOUNT_TYPE); }

    explicit AmazonS3Account(std::string id) : S3AccountBase(std::move(id)) {}
    explicit AmazonS3Account(const AccountConfig& config) : S3AccountBase(config) { readConfig(config); }

    const char* accountType() const override { return ACCOUNT_TYPE; }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
    AccountConfig config() const override;

    const std::string& endPoint() const { return m_endPoint; }
    void setEndPoint(std::string endPoint) { m_endPoint = std::move(endPoint); }

protected:
    void readConfig(const AccountConfig& config) override;
    // The region comes from the endpoint's host, each bucket's from a location request.
    bool isCompatibleService() const override { return false; }
    std::string serviceEndPoint() const override { return m_endPoint; }
    StringID typeNameID() const override { return StringID::amazonS3AccountName; }
    ImageID imageID() const override { return ImageID::amazons3; }

private:
    std::string m_endPoint;
};
