// An account on Zephra, the maker's S3-compatible service at one fixed endpoint: the
// record holds no endpoint. Main thread only.
#pragma once

#include "account/AccountBase.h"

class ZephraAccount final : public S3AccountBase {
public:
    static constexpr const char* ACCOUNT_TYPE = "zephra";

    static bool isConfig(const AccountConfig& config) { return hasType(config, ACCOUNT_TYPE); }

    explicit ZephraAccount(std::string id);
    explicit ZephraAccount(const AccountConfig& config);

    const char* accountType() const override { return ACCOUNT_TYPE; }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
    // One debug line each; the account runs nothing in the background.
    void activate() override;
    void deactivate() override;

    // "zph-storage-account:" + id + " ": the start of every line the account logs.
    std::string logTitle() const;

    // The service's endpoint, fixed when the account is made: the build's address, or the
    // "zephraendpointurl" user default when that is an https address or an http one on
    // this machine (tests point it at their own server; nothing else may receive the
    // secret).
    const std::string ZEPHRA_END_POINT_URL;

protected:
    std::string serviceEndPoint() const override { return ZEPHRA_END_POINT_URL; }
    StringID typeNameID() const override { return StringID::zephraAccountName; }
    ImageID imageID() const override { return ImageID::zephra; }

private:
    // Reads the user default; an address it refuses is logged as a warning under `logTitle`.
    static std::string endPointURL(const std::string& logTitle);
};
