/*
 * Reads and writes ALSA simple-mixer volumes and switches for the VolumeMixer lines. Each call
 * builds an OpenMixer, which opens and loads the device's mixer and closes it in its destructor.
 * The line's element is found by trying names in order of preference. Reads take the front-left
 * channel, while writes use the _all setters and change every channel. Microphone and LineIn use
 * capture controls; the other lines use playback controls. Raw values pass through toScale and
 * fromScale to and from 0..65535.
 */
#include "volume_mixer.h"

#include <alsa/asoundlib.h>
#include <algorithm>

namespace telmir {

namespace {

// The mixer elements that stand for each line, in order of preference.
const char* const* elementNames(VolumeMixer::Line line)
{
    // Each list ends with nullptr, which stops the search loop in element.
    static const char* const speaker[] = {"Master", "Speaker", "PCM", nullptr};
    static const char* const microphone[] = {"Capture", "Mic", "Internal Mic", nullptr};
    static const char* const wave[] = {"PCM", nullptr};
    static const char* const synthesizer[] = {"Synth", nullptr};
    static const char* const lineIn[] = {"Line", nullptr};
    switch (line) {
    case VolumeMixer::Speaker:
        return speaker;
    case VolumeMixer::Microphone:
        return microphone;
    case VolumeMixer::Wave:
        return wave;
    case VolumeMixer::Synthesizer:
        return synthesizer;
    case VolumeMixer::LineIn:
        return lineIn;
    }
    // Reached only for a value outside the enum, which falls back to PCM.
    return wave;
}

bool isCapture(VolumeMixer::Line line) { return line == VolumeMixer::Microphone || line == VolumeMixer::LineIn; }

// A machine without a sound card is normal here: the library's complaints are not shown.
void quiet(const char*, int, const char*, int, const char*, ...) { }

// One opened mixer, closed when it goes.
class OpenMixer {
public:
    explicit OpenMixer(const QString& device)
    {
        // The handler is set for the whole library, so every later ALSA error in the process is
        // silenced too.
        snd_lib_error_set_handler(quiet);
        if (snd_mixer_open(&handle_, 0) < 0) {
            handle_ = nullptr;
            return;
        }
        const QByteArray name = device.toUtf8();
        // Every step must succeed; otherwise the handle is closed and left null, so opened() is
        // false and element() gives nullptr.
        if (snd_mixer_attach(handle_, name.constData()) < 0 || snd_mixer_selem_register(handle_, nullptr, nullptr) < 0
            || snd_mixer_load(handle_) < 0) {
            snd_mixer_close(handle_);
            handle_ = nullptr;
        }
    }
    ~OpenMixer()
    {
        if (handle_)
            snd_mixer_close(handle_);
    }
    OpenMixer(const OpenMixer&) = delete;
    OpenMixer& operator=(const OpenMixer&) = delete;

    snd_mixer_elem_t* element(VolumeMixer::Line line) const
    {
        if (!handle_)
            return nullptr;
        snd_mixer_selem_id_t* id = nullptr;
        // The id lives on element's stack, and the element found belongs to the mixer handle, so
        // callers keep the OpenMixer alive while they use it.
        snd_mixer_selem_id_alloca(&id);
        for (const char* const* name = elementNames(line); *name; ++name) {
            // Index 0 picks the first control with that name.
            snd_mixer_selem_id_set_index(id, 0);
            snd_mixer_selem_id_set_name(id, *name);
            if (snd_mixer_elem_t* found = snd_mixer_find_selem(handle_, id))
                return found;
        }
        return nullptr;
    }
    bool opened() const { return handle_ != nullptr; }

private:
    snd_mixer_t* handle_ = nullptr;
};

// For a mono control the front-left channel is its only channel.
constexpr auto Channel = SND_MIXER_SCHN_FRONT_LEFT;

} // namespace

int VolumeMixer::toScale(long raw, long minimum, long maximum)
{
    // An empty or inverted range gives 0 instead of a division by zero.
    if (maximum <= minimum)
        return 0;
    raw = std::clamp(raw, minimum, maximum);
    // Adding half the range rounds to the nearest value; for a range of 0..31 and raw 16: (16 ×
    // 65535 + 15) / 31 = 33825.
    return int(((raw - minimum) * 65535 + (maximum - minimum) / 2) / (maximum - minimum));
}

long VolumeMixer::fromScale(int value, long minimum, long maximum)
{
    if (maximum <= minimum)
        return minimum;
    value = std::clamp(value, 0, 65535);
    // For example, 33825 in 0..31 gives (33825 × 31 + 32767) / 65535 = 16, so the round trip gets
    // back 16.
    return minimum + (long(value) * (maximum - minimum) + 65535 / 2) / 65535;
}

// Opens a mixer and closes it again only to test that opening works.
bool VolumeMixer::available() const { return OpenMixer(device_).opened(); }

int VolumeMixer::volume(Line line) const
{
    OpenMixer mixer(device_);
    snd_mixer_elem_t* element = mixer.element(line);
    long minimum = 0, maximum = 0, raw = 0;
    // A line with no matching element reads as 0.
    if (!element)
        return 0;
    // A missing volume control or a failed read gives 0 rather than a partial value.
    if (isCapture(line)) {
        if (!snd_mixer_selem_has_capture_volume(element)
            || snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) < 0
            || snd_mixer_selem_get_capture_volume(element, Channel, &raw) < 0)
            return 0;
    } else if (!snd_mixer_selem_has_playback_volume(element)
               || snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0
               || snd_mixer_selem_get_playback_volume(element, Channel, &raw) < 0) {
        return 0;
    }
    return toScale(raw, minimum, maximum);
}

void VolumeMixer::setVolume(Line line, int value) const
{
    OpenMixer mixer(device_);
    snd_mixer_elem_t* element = mixer.element(line);
    long minimum = 0, maximum = 0;
    // Nothing is written when the element, its volume control or its range is missing.
    if (!element)
        return;
    if (isCapture(line)) {
        if (snd_mixer_selem_has_capture_volume(element)
            && snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) >= 0)
            snd_mixer_selem_set_capture_volume_all(element, fromScale(value, minimum, maximum));
    } else if (snd_mixer_selem_has_playback_volume(element)
               && snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) >= 0) {
        snd_mixer_selem_set_playback_volume_all(element, fromScale(value, minimum, maximum));
    }
}

bool VolumeMixer::muted(Line line) const
{
    OpenMixer mixer(device_);
    snd_mixer_elem_t* element = mixer.element(line);
    int on = 1; // a switch that is on plays: not muted
    // A line without an element, or without a switch, reads as not muted.
    if (!element)
        return false;
    if (isCapture(line)) {
        if (!snd_mixer_selem_has_capture_switch(element)
            || snd_mixer_selem_get_capture_switch(element, Channel, &on) < 0)
            return false;
    } else if (!snd_mixer_selem_has_playback_switch(element)
               || snd_mixer_selem_get_playback_switch(element, Channel, &on) < 0) {
        return false;
    }
    // A switch at 0 means the line is off, which is muted.
    return on == 0;
}

void VolumeMixer::setMuted(Line line, bool muted) const
{
    OpenMixer mixer(device_);
    snd_mixer_elem_t* element = mixer.element(line);
    if (!element)
        return;
    if (isCapture(line)) {
        if (snd_mixer_selem_has_capture_switch(element))
            snd_mixer_selem_set_capture_switch_all(element, muted ? 0 : 1);
    } else if (snd_mixer_selem_has_playback_switch(element)) {
        // Unmuting writes 1 (on) to every channel.
        snd_mixer_selem_set_playback_switch_all(element, muted ? 0 : 1);
    }
}

} // namespace telmir
