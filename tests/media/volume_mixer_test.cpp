/*
 * Checks that VolumeMixer maps raw mixer ranges, negative ones included, onto 0..65535 and back,
 * and that a mixer that cannot be opened reads as zero and unmuted and ignores writes.
 */
#include "media/volume_mixer.h"

#include <gtest/gtest.h>

namespace telmir {
namespace {

TEST(VolumeMixerTest, RawRangesMapOntoTheFullScaleAndBack)
{
    struct Case {
        long minimum, maximum, raw;
        int scaled;
    };
    // Values round to nearest: 16 on 0..31 gives 16 × 65535 / 31 ≈ 33824.52, so 33825, and 44 on
    // 0..87 gives about 33144.1, so 33144.
    const Case cases[] = {
        {0, 31, 0, 0},      {0, 31, 31, 65535},        {0, 31, 16, 33825},
        {0, 87, 44, 33144}, {-10239, 400, 400, 65535}, {-10239, 400, -10239, 0},
        {0, 31, 99, 65535}, // beyond the range: clamped
        {5, 5, 5, 0},       // no range at all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VolumeMixer::toScale(c.raw, c.minimum, c.maximum), c.scaled) << c.minimum << ".." << c.maximum;
        // The way back is checked only where a range exists and the raw value lies in it, because
        // clamped and empty-range cases cannot recover the raw value.
        if (c.maximum > c.minimum && c.raw <= c.maximum) {
            EXPECT_EQ(VolumeMixer::fromScale(c.scaled, c.minimum, c.maximum), c.raw) << c.minimum << ".." << c.maximum;
        }
    }
    EXPECT_EQ(VolumeMixer::fromScale(70000, 0, 31), 31);
    EXPECT_EQ(VolumeMixer::fromScale(-5, 0, 31), 0);
}

TEST(VolumeMixerTest, WithoutAMixerReadsAreZeroAndWritesDoNothing)
{
    const VolumeMixer mixer(QStringLiteral("telmir-no-such-mixer"));
    EXPECT_FALSE(mixer.available());
    for (const VolumeMixer::Line line : {VolumeMixer::Speaker, VolumeMixer::Microphone, VolumeMixer::LineIn}) {
        mixer.setVolume(line, 40000);
        mixer.setMuted(line, true);
        EXPECT_EQ(mixer.volume(line), 0);
        EXPECT_FALSE(mixer.muted(line));
    }
}

} // namespace
} // namespace telmir
