/*
 * Renders an account record as one line of text for logs and test output; the stream operator
 * writes that same text.
 */
#include "Bucketry/S3Info.h"

#include <ostream>

std::string S3Info::description() const
{
    std::string text = "S3Info(compatible:";
    text += isCompatible ? "yes" : "no";
    text += " accessKeyID:" + accessKeyID;
    text += " secretAccessKey:";
    // An empty secret prints nothing after the label.
    text += secretAccessKey.empty() ? "" : "<hidden>";
    text += " scheme:";
    text += useSecure ? "https" : "http";
    text += " endPoint:" + endPoint;
    // An absent port prints "port:default"; port 9000 prints "port:9000".
    text += " port:" + (port ? std::to_string(*port) : std::string("default"));
    text += " region:" + regionName;
    text += " sign:";
    text += signVersion == S3SignVersion::v4 ? "v4" : "v2";
    text += ")";
    return text;
}

std::ostream& operator<<(std::ostream& out, const S3Info& info)
{
    return out << info.description();
}
