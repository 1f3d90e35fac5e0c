#pragma once
#include <QString>
#include <cstdint>

namespace telmir {

// The system volume and mute of a few lines of the first sound card, on a 0 to 65535 scale.
// Every call opens the mixer, reads or writes one channel and closes it again; without a
// mixer a read gives 0 (not muted) and a write does nothing.
class VolumeMixer {
public:
    enum Line { Speaker = 0, Microphone = 1, Wave = 2, Synthesizer = 3, LineIn = 4 };

    explicit VolumeMixer(const QString& device = QStringLiteral("default")) : device_(device) { }

    bool available() const;
    int volume(Line line) const;
    void setVolume(Line line, int value) const;
    bool muted(Line line) const;
    void setMuted(Line line, bool muted) const;

    // A control's raw range mapped onto 0..65535 and back, rounding to the nearest step.
    static int toScale(long raw, long minimum, long maximum);
    static long fromScale(int value, long minimum, long maximum);

private:
    QString device_;
};

} // namespace telmir
