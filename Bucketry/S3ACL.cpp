#include "Bucketry/S3ACL.h"

#include <array>
#include <utility>

#include "Bucketry/S3Logger.h"
#include "Bucketry/S3XML.h"

namespace {

template <class Enum, std::size_t N>
using RawTable = std::array<std::pair<Enum, std::string_view>, N>;

constexpr RawTable<S3ACL::Permission, 5> PERMISSION_TEXTS{{
    {S3ACL::Permission::fullControl, "FULL_CONTROL"},
    {S3ACL::Permission::write, "WRITE"},
    {S3ACL::Permission::writeACP, "WRITE_ACP"},
    {S3ACL::Permission::read, "READ"},
    {S3ACL::Permission::readACP, "READ_ACP"},
}};

constexpr RawTable<S3ACL::GranteeType, 3> GRANTEE_TYPE_TEXTS{{
    {S3ACL::GranteeType::user, "CanonicalUser"},
    {S3ACL::GranteeType::email, "AmazonCustomerByEmail"},
    {S3ACL::GranteeType::group, "Group"},
}};

constexpr RawTable<S3ACL::GranteeGroupType, 3> GROUP_TEXTS{{
    {S3ACL::GranteeGroupType::authenticatedUsers, "http://acs.amazonaws.com/groups/global/AuthenticatedUsers"},
    {S3ACL::GranteeGroupType::allUsers, "http://acs.amazonaws.com/groups/global/AllUsers"},
    {S3ACL::GranteeGroupType::logDelivery, "http://acs.amazonaws.com/groups/s3/LogDelivery"},
}};

template <class Enum, std::size_t N>
std::string_view textOf(const RawTable<Enum, N>& table, Enum value)
{
    for (const auto& [entry, text] : table)
        if (entry == value)
            return text;
    return {};
}

template <class Enum, std::size_t N>
std::optional<Enum> valueOf(const RawTable<Enum, N>& table, std::string_view text)
{
    for (const auto& [entry, raw] : table)
        if (raw == text)
            return entry;
    return std::nullopt;
}

std::string str(std::string_view text) { return std::string(text); }

// A DisplayName that many regions leave out: the empty text when missing.
std::string optionalChildText(pugi::xml_node node, const char* name)
{
    const pugi::xpath_node found = node.select_node(name);
    return found ? S3XML::stringValue(found) : std::string();
}

std::shared_ptr<const S3ACL::Grantee> readGrantee(pugi::xml_node grant)
{
    const pugi::xml_node grantee = S3XML::singleNode(grant, "Grantee").node();
    // pugixml keeps qualified names as written, so the attribute reads by its
    // prefixed name, the form every S3 answer uses.
    const std::string type = grantee.attribute("xsi:type").value();
    if (type.empty())
        throw S3XML::makeError("no Grantee's type", grant);
    const auto kind = S3ACL::granteeTypeFromRawValue(type);
    if (!kind)
        throw S3XML::makeError("invalid Grantee's type(" + type + ")", grant);
    switch (*kind) {
    case S3ACL::GranteeType::user:
        return std::make_shared<S3ACL::GranteeUser>(S3XML::singleNodeString(grantee, "ID"),
                                                    optionalChildText(grantee, "DisplayName"));
    case S3ACL::GranteeType::email:
        return std::make_shared<S3ACL::GranteeEMail>(S3XML::singleNodeString(grantee, "EmailAddress"));
    case S3ACL::GranteeType::group:
        break;
    }
    const std::string uri = S3XML::singleNodeString(grantee, "URI");
    const auto group = S3ACL::granteeGroupTypeFromRawValue(uri);
    if (!group)
        throw S3XML::makeError("invalid Grantee URI(" + uri + ")", grant);
    return std::make_shared<S3ACL::GranteeGroup>(*group);
}

}  // namespace

std::string_view S3ACL::rawValue(Permission permission) { return textOf(PERMISSION_TEXTS, permission); }
std::string_view S3ACL::rawValue(GranteeType type) { return textOf(GRANTEE_TYPE_TEXTS, type); }
std::string_view S3ACL::rawValue(GranteeGroupType group) { return textOf(GROUP_TEXTS, group); }

std::optional<S3ACL::Permission> S3ACL::permissionFromRawValue(std::string_view text)
{
    return valueOf(PERMISSION_TEXTS, text);
}

std::optional<S3ACL::GranteeType> S3ACL::granteeTypeFromRawValue(std::string_view text)
{
    return valueOf(GRANTEE_TYPE_TEXTS, text);
}

std::optional<S3ACL::GranteeGroupType> S3ACL::granteeGroupTypeFromRawValue(std::string_view text)
{
    return valueOf(GROUP_TEXTS, text);
}

S3ACL::Owner::Owner(std::string id, std::string displayName) : m_id(std::move(id)), m_displayName(std::move(displayName))
{
}

const S3ACL::GranteeUser* S3ACL::Grantee::asUser() const
{
    return m_type == GranteeType::user ? static_cast<const GranteeUser*>(this) : nullptr;
}

const S3ACL::GranteeEMail* S3ACL::Grantee::asEMail() const
{
    return m_type == GranteeType::email ? static_cast<const GranteeEMail*>(this) : nullptr;
}

const S3ACL::GranteeGroup* S3ACL::Grantee::asGroup() const
{
    return m_type == GranteeType::group ? static_cast<const GranteeGroup*>(this) : nullptr;
}

std::string S3ACL::Grantee::debugDescription() const
{
    return "grantee(type:" + str(rawValue(m_type)) + ")";
}

S3ACL::GranteeUser::GranteeUser(std::string id, std::string displayName)
    : Grantee(GranteeType::user), m_id(std::move(id)), m_displayName(std::move(displayName))
{
}

std::string S3ACL::GranteeUser::debugDescription() const
{
    return "grantee(type:user, id:" + m_id + ", dn:" + m_displayName + ")";
}

S3ACL::GranteeEMail::GranteeEMail(std::string email) : Grantee(GranteeType::email), m_email(std::move(email)) {}

std::string S3ACL::GranteeEMail::debugDescription() const
{
    return "grantee(type:email, email:" + m_email + ")";
}

S3ACL::GranteeGroup::GranteeGroup(GranteeGroupType group) : Grantee(GranteeType::group), m_group(group) {}

std::string S3ACL::GranteeGroup::debugDescription() const
{
    return "grantee(type:uri, group:" + str(rawValue(m_group)) + ")";
}

S3ACL::Grant::Grant(std::shared_ptr<const Grantee> grantee, Permission permission)
    : m_grantee(std::move(grantee)), m_permission(permission)
{
}

std::string S3ACL::Grant::debugDescription() const
{
    return " grant(" + m_grantee->debugDescription() + ", p:" + str(rawValue(m_permission)) + ")";
}

S3ACL::S3ACL(Owner owner, std::vector<Grant> grants) : m_owner(std::move(owner)), m_grants(std::move(grants)) {}

std::string S3ACL::debugDescription() const
{
    std::string text = "S3ACL owner(id:" + m_owner.id() + ", dn:" + m_owner.displayName() + ")\n";
    for (std::size_t i = 0; i < m_grants.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += m_grants[i].debugDescription();
    }
    return text;
}

std::shared_ptr<const S3ACL> S3ACL::read(const pugi::xml_node& document)
{
    const pugi::xml_node policy = S3XML::singleNode(document, "/AccessControlPolicy").node();
    const pugi::xml_node ownerNode = S3XML::singleNode(policy, "Owner").node();
    const pugi::xml_node list = S3XML::singleNode(policy, "AccessControlList").node();

    std::vector<Grant> grants;
    for (const pugi::xpath_node& grantPath : list.select_nodes("Grant")) {
        const pugi::xml_node grant = grantPath.node();
        auto grantee = readGrantee(grant);
        const std::string permissionText = S3XML::singleNodeString(grant, "Permission");
        const auto permission = permissionFromRawValue(permissionText);
        if (!permission)
            throw S3XML::makeError("invalid permission", grant);
        grants.emplace_back(std::move(grantee), *permission);
    }

    Owner owner(S3XML::singleNodeString(ownerNode, "ID"), optionalChildText(ownerNode, "DisplayName"));
    return std::make_shared<S3ACL>(std::move(owner), std::move(grants));
}

S3ACL::ParseResult S3ACL::parse(S3ByteView body)
{
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size())) {
        S3Logger::debug("S3ACL: the answer does not read as XML");
        return {nullptr, S3Error::invalidXml()};
    }
    try {
        return {read(document), std::nullopt};
    } catch (const std::exception& error) {
        S3Logger::debug(error.what());
        return {nullptr, S3Error::invalidXml()};
    }
}

std::string S3ACL::xmlBody() const
{
    std::vector<std::string> lines{"<AccessControlPolicy>", " <Owner>", "  <ID>" + S3XML::escape(m_owner.id()) + "</ID>"};
    if (!m_owner.displayName().empty())
        lines.push_back("  <DisplayName>" + S3XML::escape(m_owner.displayName()) + "</DisplayName>");
    lines.push_back(" </Owner>");
    lines.push_back(" <AccessControlList>");
    for (const Grant& grant : m_grants) {
        const Grantee& grantee = grant.grantee();
        lines.push_back(" <Grant>");
        lines.push_back("  <Grantee xmlns:xsi=\"" + str(XSI_NAMESPACE) + "\" xsi:type=\"" + str(rawValue(grantee.type()))
                        + "\">");
        std::string identity = "   ";
        if (const GranteeUser* user = grantee.asUser()) {
            identity += "<ID>" + S3XML::escape(user->id()) + "</ID>";
            if (!user->displayName().empty())
                identity += " <DisplayName>" + S3XML::escape(user->displayName()) + "</DisplayName>";
        } else if (const GranteeEMail* email = grantee.asEMail()) {
            identity += "<EmailAddress>" + S3XML::escape(email->email()) + "</EmailAddress>";
        } else if (const GranteeGroup* group = grantee.asGroup()) {
            identity += "<URI>" + str(rawValue(group->group())) + "</URI>";
        }
        lines.push_back(std::move(identity));
        lines.push_back("  </Grantee>");
        lines.push_back("  <Permission>" + str(rawValue(grant.permission())) + "</Permission>");
        lines.push_back(" </Grant>");
    }
    lines.push_back(" </AccessControlList>");
    lines.push_back("</AccessControlPolicy>");

    std::string body;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            body += '\n';
        body += lines[i];
    }
    return body;
}
