/*
 * Checks the video path piece by piece. writeMediaType and parseMediaType handle the media type
 * blob that describes a video format. VideoEncoder feeds VideoPlayback with numbered test pattern
 * pictures, VideoCapture counts its starts and stops, and chooseCameraFormat picks among what a
 * camera offers. The round trip reads each picture's counter back from the decoded image and
 * measures luma quality against the source, so frames match one to one. Playback must be started
 * with such a blob before any frame is decoded.
 */
#include "media/camera_source.h"
#include "media/media_type_blob.h"
#include "media/test_pattern.h"
#include "media/video_capture.h"
#include "media/video_encoder.h"
#include "media/video_playback.h"
#include "support/test_support.h"

#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace telmir {
namespace {

// The format every blob test starts from: 320 by 240 with a frame time of 400000, which the
// expected bytes below note as 40 ms.
VideoFormat format320()
{
    VideoFormat format;
    format.width = 320;
    format.height = 240;
    format.timePerFrame = 400000;
    return format;
}

TEST(MediaTypeBlob, WritesTheRecordAndVideoInformationByteForByte)
{
    const QByteArray expected = QByteArray::fromHex(
        // major type (video), subtype ("MP43")
        "76696473000010008000"
        "00aa00389b71"
        "4d503433000010008000"
        "00aa00389b71"
        // fixed size samples, temporal compression, sample size
        "00000000"
        "01000000"
        "00000000"
        // format type: video information
        "809f580556c3ce11bf0100aa0055595a"
        // pUnk, cbFormat = 88, pbFormat
        "00000000"
        "58000000"
        "00000000"
        // source and target rectangles
        "0000000000000000"
        "40010000f0000000"
        "0000000000000000"
        "40010000f0000000"
        // bit rate, bit error rate, time per frame (40 ms)
        "00000000"
        "00000000"
        "801a060000000000"
        // bitmap header: size, width, height, planes, bit count, "MP43", image size,
        // resolutions, colours used and important
        "28000000"
        "40010000"
        "f0000000"
        "0100"
        "1800"
        "4d503433"
        "00840300"
        "00000000"
        "00000000"
        "00000000"
        "00000000");
    // Comparing as hex makes a mismatch show which bytes differ.
    EXPECT_EQ(writeMediaType(format320()).toHex(), expected.toHex());
}

// A blob edited at one offset, for the table below.
QByteArray patched(int offset, std::uint32_t value, int cut = -1)
{
    QByteArray blob = writeMediaType(format320());
    if (offset >= 0)
        qToLittleEndian(value, blob.data() + offset);
    if (cut >= 0)
        blob.truncate(cut);
    return blob;
}

TEST(MediaTypeBlob, RefusesWhatItCannotDecodeAndReadsTheRest)
{
    // Bitmap header fields are addressed from here: width at +4, height at +8 and the codec code
    // at +16, as the cases use them.
    const int header = mediatype::RecordBytes + 48; // bitmap header inside the format block
    struct Case {
        const char* what;
        QByteArray blob;
        bool accepted;
    };
    // Accepted blobs may carry trailing bytes, a negative top-down height that reads back as 240,
    // or lower-case codec codes. Refused are every truncation, a format size that overruns the
    // blob or cannot hold a bitmap header, a wrong major type, format type or codec, and zero, odd
    // or oversized widths.
    const std::vector<Case> cases = {
        {"as written", patched(-1, 0), true},
        {"extra bytes after the block", writeMediaType(format320()) + QByteArray(40, 'x'), true},
        {"negative height (top-down)", patched(header + 8, std::uint32_t(-240)), true},
        {"lower-case codes", patched(header + 16, 0x3334706d), true},
        {"empty", QByteArray(), false},
        {"shorter than the record", patched(-1, 0, 71), false},
        {"record only, empty format block", patched(64, 0, 72), false},
        {"format block cut short", patched(-1, 0, 159), false},
        {"cbFormat beyond the blob", patched(64, 0xFFFFFFF0), false},
        {"cbFormat too small for a bitmap header", patched(64, 40), false},
        {"not video", patched(0, 0x73647561), false},
        {"not video information", patched(44, 0x05589F81), false},
        {"another codec in the subtype", patched(16, 0x34363248), false},
        {"another codec in the bitmap header", patched(header + 16, 0x34363248), false},
        {"bitmap header size 0", patched(header, 0), false},
        {"bitmap header larger than the block", patched(header, 1000), false},
        {"zero width", patched(header + 4, 0), false},
        {"odd width", patched(header + 4, 321), false},
        {"huge width", patched(header + 4, 100000), false},
        {"most negative height", patched(header + 8, 0x80000000), false},
    };
    for (const Case& c : cases) {
        QString error;
        // A refusal must also fill in error, and an accepted blob must decode to the unchanged 320
        // by 240 format.
        const std::optional<VideoFormat> format = parseMediaType(c.blob, &error);
        EXPECT_EQ(format.has_value(), c.accepted) << c.what << ": " << error.toStdString();
        if (format) {
            EXPECT_EQ(format->width, 320) << c.what;
            EXPECT_EQ(format->height, 240) << c.what;
            EXPECT_EQ(format->timePerFrame, 400000) << c.what;
        } else {
            EXPECT_FALSE(error.isEmpty()) << c.what;
        }
    }
}

// Luma of a decoded RGB pixel (limited range, as the encoder's input).
double lumaOf(QRgb pixel)
{
    // White (255, 255, 255) gives 16 + 219 = 235, and black gives 16.
    return 16.0 + (65.481 * qRed(pixel) + 128.553 * qGreen(pixel) + 24.966 * qBlue(pixel)) / 255.0;
}

// Compares luma only, pixel by pixel. The mean square error is floored at 1e-9 so identical
// pictures give a large finite value instead of a division by zero. The 30 dB bar below means a
// mean error under about 65, that is 255 squared over 1000.
double lumaPsnr(const YuvPicture& reference, const QImage& decoded)
{
    double squares = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const double difference = lumaOf(decoded.pixel(x, y)) - reference.luma()[y * reference.width + x];
            squares += difference * difference;
        }
    const double mean = squares / (reference.width * reference.height);
    return 10.0 * std::log10(255.0 * 255.0 / std::max(mean, 1e-9));
}

TEST(VideoRoundTrip, TestPatternSurvivesEncodingWithItsCounter)
{
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.open(320, 240, 25));
    VideoPlayback playback;
    std::vector<QImage> pictures;
    playback.setOnPicture([&pictures](const QImage& picture) { pictures.push_back(picture); });

    // fed before the start: dropped, no picture, no error
    bool key = false;
    // A frame fed before startPlayback is dropped silently, but the encoder still reports the
    // requested key frame.
    playback.feedFrame(encoder.encode(TestPattern::render(0, 320, 240), true, &key));
    EXPECT_TRUE(key);
    EXPECT_TRUE(pictures.empty());

    QString error;
    // Playback starts from the blob of the encoder's own format, so the two must agree.
    ASSERT_TRUE(playback.startPlayback(writeMediaType(encoder.format()), &error)) << error.toStdString();
    const int frames = 40; // beyond the key frame interval
    double worst = 1000;
    for (int number = 1; number <= frames; ++number) {
        const YuvPicture source = TestPattern::render(std::uint32_t(number), 320, 240);
        // Only frame 1 is forced to be a key frame; later ones are whatever the encoder chooses.
        playback.feedFrame(encoder.encode(source, number == 1));
        // Each fed frame yields exactly one picture before feedFrame returns, so the count equals
        // the frame number.
        ASSERT_EQ(pictures.size(), std::size_t(number)) << "frame " << number;
        const QImage& decoded = pictures.back();
        ASSERT_EQ(decoded.size(), QSize(320, 240));
        // The counter is read back as a 16-bit value, hence the cast.
        EXPECT_EQ(TestPattern::readCounter(decoded), std::uint16_t(number));
        worst = std::min(worst, lumaPsnr(source, decoded));
    }
    EXPECT_GT(worst, 30.0);
    EXPECT_EQ(playback.decoded(), std::uint64_t(frames));

    // garbage is skipped, the next key frame decodes again
    playback.feedFrame(QByteArray(500, '\x5a'));
    // A forced key frame lets decoding resume after the garbage.
    playback.feedFrame(encoder.encode(TestPattern::render(77, 320, 240), true));
    EXPECT_EQ(TestPattern::readCounter(pictures.back()), 77);

    playback.stop();
    // After stop, a frame produces no picture, so the last one still carries 77.
    playback.feedFrame(encoder.encode(TestPattern::render(78, 320, 240), false));
    EXPECT_EQ(TestPattern::readCounter(pictures.back()), 77);
}

TEST(VideoRoundTrip, PlaybackRefusesForeignOrEmptyMediaTypes)
{
    VideoFormat foreign = format320();
    foreign.fourcc = 0x34363248; // "H264"
    // Empty bytes, a foreign codec code and 100 zero bytes must each be refused with an error,
    // leaving playback stopped.
    for (const QByteArray& blob : {QByteArray(), writeMediaType(foreign), QByteArray(100, '\0')}) {
        VideoPlayback playback;
        QString error;
        EXPECT_FALSE(playback.startPlayback(blob, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(playback.running());
    }
}

TEST(VideoCaptureTest, CountedStartsShareOneRunningSource)
{
    VideoCapture capture;
    ASSERT_TRUE(capture.available());
    // The capture's blob parses as 320 by 240, the same format the playback below starts from.
    const std::optional<VideoFormat> format = parseMediaType(capture.writeMediaType());
    ASSERT_TRUE(format);
    EXPECT_EQ(format->width, 320);
    EXPECT_EQ(format->height, 240);

    VideoPlayback playback;
    ASSERT_TRUE(playback.startPlayback(capture.writeMediaType()));
    std::mutex mutex;
    std::vector<int> counters;
    playback.setOnPicture([&](const QImage& picture) {
        std::lock_guard lock(mutex);
        counters.push_back(TestPattern::readCounter(picture).value_or(-1));
    });
    // Captured frames go straight into playback; the key flag is ignored here.
    capture.setOnFrame([&playback](const QByteArray& frame, bool) { playback.feedFrame(frame); });
    auto seen = [&] {
        std::lock_guard lock(mutex);
        return counters.size();
    };

    // Two starts and one stop leave one start outstanding, so the source keeps running.
    capture.startVideoCapture();
    capture.startVideoCapture();
    capture.stopVideoCapture();
    EXPECT_TRUE(capture.running());
    ASSERT_TRUE(testsupport::waitFor([&] { return seen() >= 5; }));
    capture.stopVideoCapture();
    EXPECT_FALSE(capture.running());
    capture.stopVideoCapture(); // one stop too many changes nothing
    // The count stays at zero instead of going below after the extra stop.
    EXPECT_EQ(capture.startCount(), 0);
    // The callback holds playback by reference, so it is cleared before the locals go away.
    capture.setOnFrame({});

    std::lock_guard lock(mutex);
    // Counters equal to their index show that the first picture carried 0 and none were skipped or
    // repeated.
    for (std::size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ(counters[i], int(i)) << "picture " << i;
}

TEST(CameraFormatChoice, TakesTheFirstConvertible320x240OrKeepsTheDefault)
{
    const std::uint32_t yuyv = 0x56595559, mjpeg = 0x47504A4D, h264 = 0x34363248;
    struct Case {
        const char* what;
        std::vector<CameraFormat> offered;
        std::optional<CameraFormat> chosen;
    };
    // Only a format the source can convert counts, so the H.264 320 by 240 entry is passed over
    // for a later MJPEG one. A larger size is never picked, and with nothing suitable the result
    // is empty.
    const std::vector<Case> cases = {
        {"640 x 480 first, 320 x 240 later",
         {{yuyv, 640, 480}, {yuyv, 1280, 720}, {yuyv, 320, 240}},
         CameraFormat {yuyv, 320, 240}},
        {"320 x 240 only in a format not converted",
         {{h264, 320, 240}, {mjpeg, 640, 480}, {mjpeg, 320, 240}},
         CameraFormat {mjpeg, 320, 240}},
        {"no 320 x 240", {{yuyv, 640, 480}, {mjpeg, 1280, 720}}, std::nullopt},
        {"nothing offered", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseCameraFormat(c.offered), c.chosen) << c.what;
}

} // namespace
} // namespace telmir
