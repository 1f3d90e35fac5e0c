/*
 * Builds WAVE files in memory with little-endian helpers and checks that parseWave accepts 8- and
 * 16-bit PCM in mono and stereo. It must also skip an extra chunk and trim an overlong data chunk,
 * and refuse any other layout. SoundPlayer::play is then tried on a shipped sound, a text file and
 * a missing path.
 */
#include "mainwindow/sound_player.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace telmir {

namespace {

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    // Writes the value least significant byte first into the four-byte buffer.
    qToLittleEndian(value, bytes.data());
    return bytes;
}
QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A RIFF/WAVE file: a "fmt " chunk, optionally a chunk before the data, and the data chunk.
QByteArray wave(quint16 format, quint16 channels, quint32 rate, quint16 bits, const QByteArray& samples,
                const QByteArray& extraChunk = {}, qint64 declaredData = -1)
{
    // The byte rate is rate x channels x bits / 8 and the block align is channels x bits / 8. For
    // example, 44100 Hz 16-bit stereo gives 176400 and 4.
    QByteArray fmt = le16(format) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8)
        + le16(quint16(channels * bits / 8)) + le16(bits);
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(quint32(fmt.size())) + fmt + extraChunk + "data"
        + le32(quint32(declaredData < 0 ? samples.size() : declaredData)) + samples;
    return "RIFF" + le32(quint32(body.size())) + body;
}

} // namespace

TEST(WaveFiles, PcmLayoutsAreReadAndEverythingElseRefused)
{
    const QByteArray samples(400, '\x10');
    // The chunk declares 3 bytes but carries a fourth pad byte, so the parser must round odd chunk
    // sizes up to even to find the data chunk.
    const QByteArray oddChunk = "LIST" + le32(3) + QByteArray("abc") + QByteArray(1, '\0'); // padded to even
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
        int channels, rate, bits;
        qsizetype sampleBytes;
    };
    const Case cases[] = {
        {"16-bit stereo", wave(1, 2, 44100, 16, samples), true, 2, 44100, 16, 400},
        {"8-bit mono after a padded chunk", wave(1, 1, 8000, 8, samples, oddChunk), true, 1, 8000, 8, 400},
        {"data longer than the file is cut to whole frames", wave(1, 2, 22050, 16, samples.left(399), {}, 9999), true,
         2, 22050, 16, 396},
        {"compressed", wave(2, 1, 8000, 16, samples), false, 0, 0, 0, 0},
        {"24-bit", wave(1, 1, 8000, 24, samples), false, 0, 0, 0, 0},
        {"six channels", wave(1, 6, 8000, 16, samples), false, 0, 0, 0, 0},
        {"no data", wave(1, 1, 8000, 16, {}), false, 0, 0, 0, 0},
        {"not RIFF", QByteArray("RIFX") + wave(1, 1, 8000, 16, samples).mid(4), false, 0, 0, 0, 0},
        {"truncated header", wave(1, 1, 8000, 16, samples).left(30), false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSound sound;
        // ASSERT stops the loop at the first case whose result differs.
        ASSERT_EQ(parseWave(c.bytes, sound), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.sampleRate, c.rate);
        EXPECT_EQ(sound.bitsPerSample, c.bits);
        EXPECT_EQ(sound.samples.size(), c.sampleBytes);
    }
}

TEST(WaveFiles, PlayerAcceptsTheShippedSoundsAndRefusesOtherFiles)
{
    // Without a sound device the sound plays into silence; either way nothing fails.
    SoundPlayer player;
    // Passes when playing succeeds or when the sound file is not present.
    EXPECT_TRUE(player.play(QStringLiteral(TELMIR_BIN_DIR "/sound/message.wav"))
                || !QFile::exists(QStringLiteral(TELMIR_BIN_DIR "/sound/message.wav")));
    QTemporaryDir dir;
    QFile text(dir.filePath("note.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just text");
    text.close();
    // The .wav name alone is not enough; text contents are refused.
    EXPECT_FALSE(player.play(text.fileName()));
    EXPECT_FALSE(player.play(dir.filePath("missing.wav")));
}

} // namespace telmir
