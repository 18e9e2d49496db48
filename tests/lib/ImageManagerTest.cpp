/*
 * Tests ImageID's raw values and the ImageManager singleton. Raw values 0 through 6 map to
 * identifiers and any other value maps to none. ImageManager::shared() hands out one manager,
 * whose image(id) gives a reference to the same non-empty QIcon on every call.
 */
#include <gtest/gtest.h>

#include <limits>

#include "lib/ImageManager.h"

namespace {

TEST(ImageManager, IdentifiersExistOnlyForTheirRawValues)
{
    EXPECT_EQ(imageid::fromRawValue(0), ImageID::vellumcrate);
    EXPECT_EQ(imageid::fromRawValue(3), ImageID::amazons3compatible);
    EXPECT_EQ(imageid::fromRawValue(6), ImageID::folder);
    // 7 is the first value past the range; negative values are refused as well.
    for (int raw : {7, -1, 100, std::numeric_limits<int>::min()})
        EXPECT_FALSE(imageid::fromRawValue(raw)) << raw;
}

TEST(ImageManager, GivesEveryImageAsOneSharedObject)
{
    ImageManager& manager = ImageManager::shared();
    EXPECT_EQ(&manager, &ImageManager::shared());
    for (int raw = 0; raw <= 6; ++raw) {
        SCOPED_TRACE(raw);
        const ImageID id = *imageid::fromRawValue(raw);
        const QIcon& image = manager.image(id);
        // The same address on each call shows the icon is kept rather than built again.
        EXPECT_EQ(&image, &manager.image(id));
        EXPECT_FALSE(image.isNull());
        EXPECT_FALSE(image.pixmap(32, 32).isNull());
    }
    // Two different identifiers give icons with different cache keys.
    EXPECT_NE(manager.image(ImageID::amazons3).cacheKey(), manager.image(ImageID::zephra).cacheKey());
}

}  // namespace
