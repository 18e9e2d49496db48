// An account on Zephra, the maker's S3-compatible service at one fixed endpoint: the
// record holds no endpoint. Main thread only.
#pragma once

#include "account/AccountBase.h"

class ZephraAccount final : public S3AccountBase {
public:
    static constexpr const char* ACCOUNT_TYPE = "zephra";

    static bool isConfig(const AccountConfig& config) { return hasType(config, ACCOUNT_TYPE); }

    explicit ZephraAccount(std::string id) : S3AccountBase(std::move(id)) {}
    explicit ZephraAccount(const AccountConfig& config) : S3AccountBase(config) { readConfig(config); }

    const char* accountType() const override { return ACCOUNT_TYPE; }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;

protected:
    StringID typeNameID() const override { return StringID::zephraAccountName; }
    ImageID imageID() const override { return ImageID::zephra; }
};
