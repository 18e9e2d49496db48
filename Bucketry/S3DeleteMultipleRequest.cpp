#include "Bucketry/S3DeleteMultipleRequest.h"

#include "Bucketry/S3XML.h"

std::string S3DeleteMultipleRequest::makeBody(const std::vector<std::string>& keys)
{
    std::string body = R"(<?xml version="1.0" encoding="UTF-8"?><Delete>)";
    for (const std::string& key : keys)
        body += "<Object><Key>" + S3XML::escape(key) + "</Key></Object>";
    body += "</Delete>";
    return body;
}

std::optional<S3DeleteMultipleRequest::DeleteResult> S3DeleteMultipleRequest::parse(const pugi::xml_node& document)
{
    try {
        const pugi::xml_node report = S3XML::singleNode(document, "/DeleteResult").node();
        DeleteResult result;
        for (const pugi::xpath_node& deleted : report.select_nodes("Deleted"))
            result.deleteds.push_back(S3XML::singleNodeString(deleted.node(), "Key"));
        for (const pugi::xpath_node& error : report.select_nodes("Error")) {
            const pugi::xml_node entry = error.node();
            result.errors.push_back({S3XML::singleNodeString(entry, "Key"), S3XML::singleNodeString(entry, "Code"),
                                     S3XML::singleNodeString(entry, "Message")});
        }
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
