/*
 * Parses PCM wave files and plays them through ALSA's default device on a worker thread. play
 * reads and parses the file on the caller's thread. Then, under the mutex, it refuses while
 * playing_ is set, joins the previous sound's finished thread and starts run on a new one. run
 * clears playing_ as it ends, even when no device opens, and that lets the next play through. The
 * destructor raises stopping_ so run drops what is left, then joins.
 */
#include "sound_player.h"

#include <QFile>
#include <QtEndian>
#include <alsa/asoundlib.h>

namespace telmir {

namespace {

quint32 le32(const char* data) { return qFromLittleEndian<quint32>(data); }
quint16 le16(const char* data) { return qFromLittleEndian<quint16>(data); }

// Wave files are small alerts; anything bigger is not one.
constexpr qint64 MaxWaveBytes = 16 << 20;

// A machine without a sound card is silent, not an error: ALSA's own messages stay quiet.
void quietAlsa(const char*, int, const char*, int, const char*, ...) { }

} // namespace

bool parseWave(const QByteArray& bytes, WaveSound& sound)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 length = le32(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            // The fields read end at offset 16: format tag at 0, channels at 2, rate at 4, bits at
            // 14.
            if (length < 16 || body + 16 > bytes.size())
                return false;
            const char* format = bytes.constData() + body;
            if (le16(format) != 1) // PCM only
                return false;
            sound.channels = le16(format + 2);
            sound.sampleRate = int(le32(format + 4));
            sound.bitsPerSample = le16(format + 14);
            if (sound.channels < 1 || sound.channels > 2 || sound.sampleRate <= 0
                || (sound.bitsPerSample != 8 && sound.bitsPerSample != 16))
                return false;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return false;
            // Bytes per frame: stereo 16-bit gives 2 × 2 = 4, and mono 8-bit gives 1.
            const qsizetype frame = qsizetype(sound.channels) * (sound.bitsPerSample / 8);
            // The chunk is cut to the bytes present, then to whole frames: a 1,003-byte chunk of
            // 4-byte frames keeps 1,000.
            qsizetype size = qsizetype(std::min<qint64>(length, bytes.size() - body));
            size -= size % frame;
            sound.samples = bytes.mid(body, size);
            return !sound.samples.isEmpty();
        }
        // An odd length skips a pad byte: a 5-byte chunk at 12 puts the next chunk at 12 + 8 + 5 +
        // 1 = 26.
        at = body + qsizetype(length) + (length & 1); // chunks are padded to even lengths
    }
    return false;
}

SoundPlayer::~SoundPlayer()
{
    // Raised before the lock is taken, so a playing run stops at its next chunk and the join below
    // does not wait for the whole sound.
    stopping_ = true;
    std::lock_guard lock(mutex_);
    if (thread_.joinable())
        thread_.join();
}

bool SoundPlayer::play(const QString& file)
{
    QFile input(file);
    if (input.size() > MaxWaveBytes || !input.open(QIODevice::ReadOnly))
        return false;
    WaveSound sound;
    if (!parseWave(input.readAll(), sound))
        return false;
    std::lock_guard lock(mutex_);
    if (playing_)
        return false;
    // run clears playing_ as its last step, so this join waits at most for that thread to return.
    if (thread_.joinable())
        thread_.join(); // the last sound's thread has finished
    playing_ = true;
    thread_ = std::thread([this, moved = std::move(sound)]() mutable { run(std::move(moved)); });
    return true;
}

void SoundPlayer::run(WaveSound sound)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(quietAlsa); });
    snd_pcm_t* device = nullptr;
    if (snd_pcm_open(&device, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        playing_ = false; // no sound device: silence
        return;
    }
    const snd_pcm_format_t format = sound.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // Soft resampling is allowed, with 200,000 µs (0.2 s) latency; when this fails nothing plays,
    // but the device is still closed.
    if (snd_pcm_set_params(device, format, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(sound.channels),
                           unsigned(sound.sampleRate), 1, 200000)
        == 0) {
        const qsizetype frameBytes = qsizetype(sound.channels) * (sound.bitsPerSample / 8);
        const qsizetype frames = sound.samples.size() / frameBytes;
        qsizetype done = 0;
        while (done < frames && !stopping_) {
            // At most 4,096 frames per write, so stopping_ is checked between chunks.
            const snd_pcm_uframes_t chunk = snd_pcm_uframes_t(std::min<qsizetype>(frames - done, 4096));
            const snd_pcm_sframes_t written = snd_pcm_writei(device, sound.samples.constData() + done * frameBytes,
                                                             chunk);
            if (written < 0) {
                // Recovers from underruns and suspends; when recovery fails, the rest of the sound
                // is given up.
                if (snd_pcm_recover(device, int(written), 1) < 0)
                    break;
                continue;
            }
            done += written;
        }
        // Drop discards the queued frames at once; drain returns only when they have all played.
        if (stopping_)
            snd_pcm_drop(device);
        else
            snd_pcm_drain(device);
    }
    snd_pcm_close(device);
    playing_ = false;
}

} // namespace telmir
