/*
 * Checks that RemotePicture pastes JPEG updates at their rectangles and refuses ones whose size or
 * data do not fit. It also checks that parts outside the announced screen are clipped, that memory
 * grows only as far as updates reach, and that saving writes the full announced size.
 */
#include "remote/jpeg_codec.h"
#include "remote/remote_picture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

TEST(RemotePicture, UpdatesLandAtTheirPlaceAndBadOnesChangeNothing)
{
    RemotePicture picture;
    picture.reset({0, 0, 48, 32});
    std::vector<std::uint8_t> red(16 * 16 * 4);
    // Each pixel is four bytes with only the third byte and the alpha byte set; the red checks
    // below show that the third byte is the red channel.
    for (std::size_t i = 0; i < red.size(); i += 4) {
        red[i] = 0;
        red[i + 1] = 0;
        red[i + 2] = 255;
        red[i + 3] = 255;
    }
    const QByteArray jpeg = encodeJpeg(red.data(), 16, 16);
    ASSERT_FALSE(jpeg.isEmpty());
    EXPECT_TRUE(picture.apply(jpeg, {16, 16, 32, 32}));
    // The tile is 16 × 16 but this rectangle is 32 × 16, so the update is refused and nothing is
    // drawn, as the black pixel at (20, 5) confirms.
    EXPECT_FALSE(picture.apply(jpeg, {0, 0, 32, 16})) << "the rectangle does not fit the picture";
    EXPECT_FALSE(picture.apply("not a picture", {0, 0, 16, 16}));
    // Only x 40..48 and y 0..8 lie inside the 48 × 32 picture; that remaining part gives the red
    // pixel at (44, 4).
    EXPECT_TRUE(picture.apply(jpeg, {40, -8, 56, 8})) << "what lies outside is cut off";
    const QImage image = picture.image();
    EXPECT_GT(qRed(image.pixel(20, 20)), 240);
    EXPECT_LT(qGreen(image.pixel(20, 20)), 16);
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(20, 5) & 0xFFFFFF, 0u);
    EXPECT_GT(qRed(image.pixel(44, 4)), 240);
}

// The copy grows as far as the updates reach, not to the size announced; saved, it is the
// whole screen.
TEST(RemotePicture, MemoryFollowsWhatTheUpdatesReach)
{
    RemotePicture picture;
    picture.reset({0, 0, 640, 480});
    EXPECT_TRUE(picture.image().isNull()) << "nothing is spent before an update";
    std::vector<std::uint8_t> white(16 * 16 * 4, 255);
    const QByteArray jpeg = encodeJpeg(white.data(), 16, 16);
    ASSERT_TRUE(picture.apply(jpeg, {100, 50, 116, 66}));
    // The image extends to the update's right and bottom edges, 116 and 66, rather than to 640 ×
    // 480.
    EXPECT_EQ(picture.image().size(), QSize(116, 66));
    ASSERT_TRUE(picture.apply(jpeg, {0, 0, 16, 16}));
    EXPECT_EQ(picture.image().size(), QSize(116, 66)) << "inside what is there already";
    EXPECT_GT(qRed(picture.image().pixel(105, 55)), 240) << "what was drawn stays when it grows";
    QTemporaryDir folder;
    const QString path = folder.filePath("screen.png");
    ASSERT_TRUE(picture.save(path));
    const QImage saved(path);
    EXPECT_EQ(saved.size(), QSize(640, 480));
    EXPECT_EQ(saved.pixel(600, 400) & 0xFFFFFF, 0u);
    EXPECT_GT(qRed(saved.pixel(105, 55)), 240);
    EXPECT_FALSE(picture.apply(jpeg, {0, 0, 16, 8193})) << "an update no screen can hold";
}

} // namespace telmir
