/*
 * Helpers over pugixml that find one node by XPath and read its string value. A missing or
 * unreadable node throws an Error that holds a message and the node searched from. `escape` makes
 * text safe to place in XML.
 */
#include "Bucketry/S3XML.h"

#include <utility>

namespace {

std::string missingNodeMessage(const std::string& xpath)
{
    return "invalid single node name(" + xpath + ")";
}

// Concatenates the text of all descendants in document order, skipping comments and processing
// instructions: <a>x<b>y</b><!--c-->z</a> gives "xyz".
void appendText(pugi::xml_node node, std::string& out)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
        else if (child.type() == pugi::node_element)
            appendText(child, out);
    }
}

}  // namespace

S3XML::Error::Error(std::string message, pugi::xml_node node)
    : m_userInfo{std::move(message), node}
{
}

S3XML::Error S3XML::makeError(std::string message, pugi::xml_node node)
{
    return Error(std::move(message), node);
}

pugi::xpath_node S3XML::singleNode(pugi::xml_node node, const std::string& xpath)
{
    // Takes the first match of the XPath; any further matches are ignored.
    const pugi::xpath_node found = node.select_node(xpath.c_str());
    if (!found)
        throw makeError(missingNodeMessage(xpath), node);
    return found;
}

std::string S3XML::stringValue(const pugi::xpath_node& node)
{
    // An attribute reads as its value; a text node reads as itself; anything else reads as the
    // text below it.
    if (node.attribute())
        return node.attribute().value();
    const pugi::xml_node n = node.node();
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
        return n.value();
    std::string out;
    appendText(n, out);
    return out;
}

std::string S3XML::singleNodeString(pugi::xml_node node, const std::string& xpath)
{
    const pugi::xpath_node found = singleNode(node, xpath);
    const pugi::xml_node n = found.node();
    // Only elements, text and attributes have a string value worth reading.
    const bool hasValue = found.attribute() || n.type() == pugi::node_element
        || n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
    // A match such as a comment or processing instruction counts as missing and throws with the
    // same message.
    if (!hasValue)
        throw makeError(missingNodeMessage(xpath), node);
    return stringValue(found);
}

std::string S3XML::escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Each of the five markup characters becomes its entity; every other byte, control bytes
    // included, is copied as is.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}
