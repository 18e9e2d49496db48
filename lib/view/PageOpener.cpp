#include "lib/view/PageOpener.h"

#include <QDesktopServices>

namespace {

PageOpener::Opener& pluggedOpener()
{
    static PageOpener::Opener opener;
    return opener;
}

}  // namespace

bool PageOpener::open(const std::string& address)
{
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (address.empty() || !url.isValid() || url.isRelative())
        return false;
    if (const auto& opener = pluggedOpener())
        opener(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void PageOpener::setOpener(Opener opener) { pluggedOpener() = std::move(opener); }
