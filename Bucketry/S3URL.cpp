/*
 * Splits a URL text into scheme, host, port, path and query items without decoding any of them.
 * One template writes the fields back, either unchanged or percent-encoded.
 */
#include "Bucketry/S3URL.h"

#include <charconv>
#include <utility>

#include "Bucketry/S3Util.h"

namespace {

// A port reads only as digits that make a number a port can be.
std::optional<int> readPort(std::string_view text)
{
    // from_chars accepts a leading '-', so "-1" passes it and is refused only by the digit loop.
    // "65536" fails the range check, and "08080" reads as 8080.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port > 65535)
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return port;
}

}  // namespace

S3URL::S3URL(std::string_view string) : absoluteString(string)
{
    std::string_view rest = string;
    // Without "://" the scheme stays empty and the whole text is host and path.
    if (const size_t schemeEnd = rest.find("://"); schemeEnd != std::string_view::npos) {
        scheme = rest.substr(0, schemeEnd);
        rest.remove_prefix(schemeEnd + 3);
    }

    const size_t pathStart = rest.find('/');
    const std::string_view hostPart = rest.substr(0, pathStart);
    const std::string_view pathPart = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);

    // A colon in the first place does not start a port.
    if (const size_t colon = hostPart.find(':', 1); colon != std::string_view::npos && !hostPart.empty()) {
        host = hostPart.substr(0, colon);
        port = readPort(hostPart.substr(colon + 1));
    } else {
        host = hostPart;
    }

    const size_t queryStart = pathPart.find('?');
    path = pathPart.substr(0, queryStart);
    if (queryStart == std::string_view::npos)
        return;

    // The query splits at each '&' and each piece at its first '=': "a=&b&x=1=2" gives (a,""),
    // bare b, and (x,"1=2"); a lone "?" gives one bare empty key.
    std::string_view query = pathPart.substr(queryStart + 1);
    for (;;) {
        const size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        if (const size_t eq = piece.find('='); eq != std::string_view::npos)
            queryItems.push_back({std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)), false});
        else
            queryItems.push_back({std::string(piece), std::string(), true});
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
}

S3URL S3URL::fromParts(std::string scheme, std::string host, std::optional<int> port, std::string path,
                       std::vector<QueryItem> queryItems)
{
    S3URL url;
    url.scheme = std::move(scheme);
    url.host = std::move(host);
    url.port = port;
    url.path = std::move(path);
    url.queryItems = std::move(queryItems);
    url.absoluteString = url.rebuildAbsoluteString();
    return url;
}

template <typename Encode, typename EncodeQuery>
std::string S3URL::write(Encode encodePath, EncodeQuery encodeQuery) const
{
    // The port is written only when one was read or given; query items are written in their stored
    // order, a bare key without "=".
    std::string out = scheme + "://" + host;
    if (port)
        out += ":" + std::to_string(*port);
    out += encodePath(path);
    for (size_t i = 0; i < queryItems.size(); ++i) {
        const QueryItem& item = queryItems[i];
        out += i == 0 ? "?" : "&";
        out += encodeQuery(item.key);
        if (!item.noEqual)
            out += "=" + encodeQuery(item.value);
    }
    return out;
}

std::string S3URL::rebuildAbsoluteString() const
{
    // The identity for both parts, so a URL parsed from text writes back its path and query as
    // they were written.
    const auto same = [](const std::string& text) { return text; };
    return write(same, same);
}

std::string S3URL::encodedAbsoluteString() const
{
    // The path keeps "/" and query texts encode it, so a value "a/b" goes out as "a%2Fb".
    return write([](const std::string& text) { return S3Util::uriEncode(text, false); },
                 [](const std::string& text) { return S3Util::uriEncode(text, true); });
}
