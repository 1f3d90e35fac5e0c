// Short, soft notice sounds in sound/, offered by the settings dialog: a two-note chime for a
// message, a single bell for a system notice and a rising three-note figure for a friend
// coming online. 16-bit mono PCM at 22050 Hz.
#include "asset_writer.h"
#include "pictures.h"

#include <QByteArray>
#include <cmath>
#include <vector>

namespace {

constexpr int SampleRate = 22050;

struct TNote {
    double start;     // seconds
    double frequency; // Hz
    double length;    // seconds until it has faded
};

std::vector<double> Mix(const std::vector<TNote>& notes)
{
    double total = 0;
    for (const TNote& note : notes)
        total = std::max(total, note.start + note.length);
    std::vector<double> samples(size_t(total * SampleRate) + 1, 0.0);
    for (const TNote& note : notes) {
        const size_t first = size_t(note.start * SampleRate);
        const size_t count = size_t(note.length * SampleRate);
        for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double t = double(i) / SampleRate;
            const double attack = std::min(1.0, t / 0.008); // no click at the start
            const double decay = std::exp(-5.0 * t / note.length);
            const double release = std::min(1.0, (note.length - t) / 0.02); // nor at the end
            const double tone = std::sin(2 * M_PI * note.frequency * t) + 0.35 * std::sin(4 * M_PI * note.frequency * t)
                + 0.12 * std::sin(6 * M_PI * note.frequency * t);
            samples[first + i] += tone * attack * decay * release;
        }
    }
    return samples;
}

QByteArray Wave(const std::vector<double>& samples)
{
    double peak = 1e-9;
    for (double sample : samples)
        peak = std::max(peak, std::abs(sample));
    const double gain = 0.55 * 32767.0 / peak;

    QByteArray data;
    data.reserve(int(samples.size() * 2));
    for (double sample : samples)
        AppendLittleEndian16(data, quint16(qint16(std::lround(sample * gain))));
    QByteArray file;
    auto put16 = [&file](quint16 value) { AppendLittleEndian16(file, value); };
    auto put32 = [&file](quint32 value) { AppendLittleEndian32(file, value); };
    file.append("RIFF");
    put32(quint32(36 + data.size()));
    file.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(SampleRate);
    put32(SampleRate * 2);
    put16(2);
    put16(16);
    file.append("data");
    put32(quint32(data.size()));
    file.append(data);
    return file;
}

} // namespace

void MakeSounds(TAssetWriter& writer)
{
    writer.SaveBytes(QStringLiteral("sound/message.wav"), Wave(Mix({{0.0, 880.0, 0.35}, {0.12, 1318.5, 0.6}})));
    writer.SaveBytes(QStringLiteral("sound/system.wav"), Wave(Mix({{0.0, 1046.5, 0.8}})));
    writer.SaveBytes(QStringLiteral("sound/online.wav"),
                     Wave(Mix({{0.0, 659.3, 0.3}, {0.1, 784.0, 0.3}, {0.2, 1046.5, 0.7}})));
}
