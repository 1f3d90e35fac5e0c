#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

namespace telmir {

// The sample layout and the samples of a PCM wave file.
struct WaveSound {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0; // 8 (unsigned) or 16 (signed little-endian)
    QByteArray samples;
};

// Reads a RIFF/WAVE file's "fmt " and "data" chunks; false for anything but 8- or 16-bit PCM
// with 1 or 2 channels (a data chunk longer than the file is cut to what is there).
bool parseWave(const QByteArray& bytes, WaveSound& sound);

// Plays wave files through the default ALSA device, one at a time, off the user-interface
// thread. A sound asked for while another plays is dropped; a machine without a sound
// device stays silent.
class SoundPlayer {
public:
    SoundPlayer() = default;
    ~SoundPlayer(); // stops the sound playing and joins its thread
    // False when nothing will play: the file is not a wave file we can play, or a sound plays.
    bool play(const QString& file);

    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

private:
    void run(WaveSound sound);

    std::mutex mutex_; // guards thread_
    std::thread thread_;
    std::atomic<bool> playing_ {false};
    std::atomic<bool> stopping_ {false};
};

} // namespace telmir
