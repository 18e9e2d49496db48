// An object's access control list: its owner and its grants, each a grantee (a
// canonical user, an e-mail address or a predefined group) with one permission.
// Read from the storage's AccessControlPolicy answer and written back in the same
// form. Immutable once made; shared between threads freely.
//
// Many S3 regions leave out the DisplayName of owners and canonical users, so a
// missing name reads as the empty text, and an empty name is not written.
#pragma once

#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3Types.h"

class S3ACL {
public:
    enum class Permission { fullControl, write, writeACP, read, readACP };
    enum class GranteeType { user, email, group };
    enum class GranteeGroupType { authenticatedUsers, allUsers, logDelivery };

    // The raw texts: "FULL_CONTROL", ...; "CanonicalUser", ...; the S3 group URIs.
    static std::string_view rawValue(Permission permission);
    static std::string_view rawValue(GranteeType type);
    static std::string_view rawValue(GranteeGroupType group);
    // Exact matches only; any other text gives none.
    static std::optional<Permission> permissionFromRawValue(std::string_view text);
    static std::optional<GranteeType> granteeTypeFromRawValue(std::string_view text);
    static std::optional<GranteeGroupType> granteeGroupTypeFromRawValue(std::string_view text);

    // The namespace of the "xsi:type" attribute that tells a grantee's kind.
    static constexpr std::string_view XSI_NAMESPACE = "http://www.w3.org/2001/XMLSchema-instance";

    // The owner of a list. Only the reader makes owners: a list written back
    // reuses the owner of a list that was read.
    class Owner {
    public:
        const std::string& id() const { return m_id; }
        const std::string& displayName() const { return m_displayName; }

    private:
        friend class S3ACL;
        Owner(std::string id, std::string displayName);

        std::string m_id;
        std::string m_displayName;
    };

    class GranteeUser;
    class GranteeEMail;
    class GranteeGroup;

    // One of the three grantee kinds below; test `type()` before asking for a kind.
    class Grantee {
    public:
        virtual ~Grantee() = default;

        GranteeType type() const { return m_type; }
        // This grantee as its kind; null when it is of another kind.
        const GranteeUser* asUser() const;
        const GranteeEMail* asEMail() const;
        const GranteeGroup* asGroup() const;

        virtual std::string debugDescription() const;

    protected:
        explicit Grantee(GranteeType type) : m_type(type) {}

    private:
        GranteeType m_type;
    };

    class GranteeUser : public Grantee {
    public:
        GranteeUser(std::string id, std::string displayName);
        const std::string& id() const { return m_id; }
        const std::string& displayName() const { return m_displayName; }
        std::string debugDescription() const override;

    private:
        std::string m_id;
        std::string m_displayName;
    };

    class GranteeEMail : public Grantee {
    public:
        explicit GranteeEMail(std::string email);
        const std::string& email() const { return m_email; }
        std::string debugDescription() const override;

    private:
        std::string m_email;
    };

    class GranteeGroup : public Grantee {
    public:
        explicit GranteeGroup(GranteeGroupType group);
        GranteeGroupType group() const { return m_group; }
        std::string debugDescription() const override;

    private:
        GranteeGroupType m_group;
    };

    class Grant {
    public:
        // `grantee` must not be null.
        Grant(std::shared_ptr<const Grantee> grantee, Permission permission);
        const Grantee& grantee() const { return *m_grantee; }
        Permission permission() const { return m_permission; }
        std::string debugDescription() const;

    private:
        std::shared_ptr<const Grantee> m_grantee;
        Permission m_permission;
    };

    S3ACL(Owner owner, std::vector<Grant> grants);
    virtual ~S3ACL() = default;

    const Owner& owner() const { return m_owner; }
    const std::vector<Grant>& grants() const { return m_grants; }

    // For logging only: the owner, then one line per grant.
    virtual std::string debugDescription() const;

    // Exactly one of the two is set.
    struct ParseResult {
        std::shared_ptr<const S3ACL> acl;
        std::optional<S3Error> error;
    };
    // Reads an AccessControlPolicy answer. A body that does not read as XML, lacks a
    // required element, or names an unknown grantee type, group or permission gives
    // the "InvalidXml" error, never a partial list.
    static ParseResult parse(S3ByteView body);
    // The same over a parsed document; throws S3XML::Error (or pugi::xpath_exception)
    // where `parse` answers "InvalidXml".
    static std::shared_ptr<const S3ACL> read(const pugi::xml_node& document);

    // The AccessControlPolicy body that writes this list: one element per line,
    // texts escaped, no XML declaration, no line break after the last line.
    std::string xmlBody() const;

private:
    Owner m_owner;
    std::vector<Grant> m_grants;
};
