#include "lib/view/PasteboardData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QUrl>

#include "lib/Constants.h"

namespace {

constexpr const char* URI_LIST = "text/uri-list";

bool isUrlType(const QString& type) { return type == PBOARD_TYPE_FILENAMES || type == PBOARD_TYPE_URL; }

QUrl toUrl(const QString& type, const QString& text)
{
    return type == PBOARD_TYPE_FILENAMES ? QUrl::fromLocalFile(text) : QUrl(text);
}

}  // namespace

QString mimeFormat(const QString& pasteboardType)
{
    return isUrlType(pasteboardType) ? QString(URI_LIST) : "application/x-" + pasteboardType;
}

QMimeData* makeMimeData(const PasteboardItems& items)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const auto& [type, texts] : items) {
        if (isUrlType(type)) {
            for (const QString& text : texts)
                urls << toUrl(type, text);
            continue;
        }
        setPropertyList(*data, type, texts);
    }
    if (items.count(PBOARD_TYPE_FILENAMES) || items.count(PBOARD_TYPE_URL))
        data->setUrls(urls);
    return data;
}

void setPropertyList(QMimeData& data, const QString& pasteboardType, const QStringList& texts)
{
    if (!isUrlType(pasteboardType)) {
        data.setData(mimeFormat(pasteboardType),
                     QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
        return;
    }
    QList<QUrl> urls;
    for (const QString& text : texts)
        urls << toUrl(pasteboardType, text);
    data.setUrls(urls);
}

std::optional<QStringList> propertyList(const QMimeData& data, const QString& pasteboardType)
{
    if (!hasPasteboardType(data, pasteboardType))
        return std::nullopt;
    QStringList texts;
    if (isUrlType(pasteboardType)) {
        for (const QUrl& url : data.urls()) {
            if (pasteboardType == PBOARD_TYPE_URL)
                texts << url.toString();
            else if (url.isLocalFile())
                texts << url.toLocalFile();
        }
        return texts;
    }
    const QJsonDocument document = QJsonDocument::fromJson(data.data(mimeFormat(pasteboardType)));
    if (!document.isArray())
        return std::nullopt;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        texts << value.toString();
    }
    return texts;
}

bool hasPasteboardType(const QMimeData& data, const QString& pasteboardType)
{
    return data.hasFormat(mimeFormat(pasteboardType));
}
