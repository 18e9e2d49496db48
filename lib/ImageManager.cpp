#include "lib/ImageManager.h"

#include <QString>
#include <utility>

#include "platform/Bundle.h"

QIcon ImageManager::namedImage(const char* name)
{
    const auto path = platform::Bundle::pathForResource(std::string("images/") + name, "png");
    if (!path)
        return QIcon();
    return QIcon(QString::fromStdString(path->string()));
}

namespace imageid {

std::optional<ImageID> fromRawValue(int rawValue)
{
    if (rawValue < static_cast<int>(ImageID::vellumcrate) || rawValue > static_cast<int>(ImageID::folder))
        return std::nullopt;
    return static_cast<ImageID>(rawValue);
}

}  // namespace imageid

ImageManager& ImageManager::shared()
{
    static ImageManager* const instance = new ImageManager();  // lives until the program ends
    return *instance;
}

ImageManager::ImageManager()
{
    const std::pair<ImageID, const char*> named[] = {
        {ImageID::vellumcrate, "VellumcrateImage"},
        {ImageID::zephra, "ZephraImage"},
        {ImageID::amazons3, "AmazonS3Image"},
        {ImageID::amazons3compatible, "AmazonS3CompatibleImage"},
        {ImageID::googledrive, "GoogleDriveImage"},
        {ImageID::dropbox, "DropboxImage"},
    };
    for (const auto& [id, name] : named)
        imageMap.emplace(id, namedImage(name));
    // The desktop's own folder icon, so folders look as they do in the file manager.
    imageMap.emplace(ImageID::folder, QIcon::fromTheme(QStringLiteral("folder"), namedImage("FolderImage")));
}

const QIcon& ImageManager::image(ImageID id) const
{
    return imageMap.at(id);
}
