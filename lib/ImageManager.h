// The application's fixed images: one per account kind and the folder icon.
//
// One shared instance, made on first use (safe from any thread) and never changed
// afterwards; its images are used by views on the main thread.
#pragma once

#include <QIcon>
#include <optional>
#include <unordered_map>

enum class ImageID : int {
    vellumcrate = 0,
    zephra = 1,
    amazons3 = 2,
    amazons3compatible = 3,
    googledrive = 4,
    dropbox = 5,
    folder = 6,
};

namespace imageid {
// The identifier of a raw value, or none outside 0 to 6.
std::optional<ImageID> fromRawValue(int rawValue);
}  // namespace imageid

class ImageManager {
public:
    static ImageManager& shared();

    // The image of `id`: always the same object for the same id. An image whose file
    // is missing from the resources is a null icon.
    const QIcon& image(ImageID id) const;

    // The bundle's image images/<name>.png outside the fixed set (the product logo); a
    // null icon when the file is missing.
    static QIcon namedImage(const char* name);

    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

private:
    ImageManager();

    std::unordered_map<ImageID, QIcon> imageMap;
};
