/*
 * Sorts address texts into those allowed for service requests and those allowed as browser pages.
 * Both tests start from one strict parse that requires a scheme and a host.
 */
#include "vellumcrate/VellumcrateAddress.h"

#include <QHostAddress>
#include <QUrl>

namespace {

// A parsed absolute address with a host, or an invalid QUrl.
QUrl absoluteAddress(const std::string& text)
{
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    // Strict parsing rejects malformed text, and an address without a scheme is relative, so "/p"
    // fails here.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return {};
    return url;
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

}  // namespace

namespace VellumcrateAddress {

bool isServiceAddress(const std::string& text)
{
    const QUrl url = absoluteAddress(text);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

bool isWebPage(const std::string& text)
{
    const QUrl url = absoluteAddress(text);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

}  // namespace VellumcrateAddress
