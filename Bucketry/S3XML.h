// Small XML helpers over pugixml: the one node an XPath names, its text, and
// escaping for the bodies the framework writes. The readers throw; the framework
// catches at its operations' edges and answers the "InvalidXml" error instead.
//
// S3 documents carry a default namespace; pugixml does not resolve namespaces,
// so unprefixed element names in an XPath match them as they stand.
#pragma once

#include <exception>
#include <pugixml.hpp>
#include <string>
#include <string_view>

class S3XML {
public:
    // What a reader throws when its node or text is missing. The node stays valid
    // only while its document lives.
    class Error : public std::exception {
    public:
        struct UserInfo {
            std::string error;  // the message
            pugi::xml_node xml; // the node it concerns
        };

        const char* what() const noexcept override { return m_userInfo.error.c_str(); }
        const std::string& domain() const { return m_domain; }
        int code() const { return 0; }
        const UserInfo& userInfo() const { return m_userInfo; }

    private:
        friend class S3XML;
        Error(std::string message, pugi::xml_node node);

        std::string m_domain = "XML";
        UserInfo m_userInfo;
    };

    static Error makeError(std::string message, pugi::xml_node node);

    // The first node the XPath finds from `node`. Throws Error when there is none,
    // and pugi::xpath_exception when the XPath itself is bad.
    static pugi::xpath_node singleNode(pugi::xml_node node, const std::string& xpath);
    // The string value (all descendant text, or an attribute's value) of that node.
    static std::string singleNodeString(pugi::xml_node node, const std::string& xpath);
    // The string value of one node: an element's descendant text, an attribute's value.
    static std::string stringValue(const pugi::xpath_node& node);

    // &, <, >, " and ' as entities; one pass, so no entity is escaped twice.
    static std::string escape(std::string_view text);
};
