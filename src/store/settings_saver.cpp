/*
 * Debounces settings writes: noteSettingsChanged starts the single-shot timer of the latest
 * SettingsSaver, and its timeout writes the user settings, the program settings file and the text
 * lists once.
 */
#include "store/settings_saver.h"

#include "store/program_settings.h"
#include "store/user_settings.h"

namespace telmir {

namespace {

SettingsSaver* currentSaver = nullptr;

} // namespace

SettingsSaver::SettingsSaver(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(SaveDelayMs);
    connect(&timer_, &QTimer::timeout, this, &SettingsSaver::save);
    currentSaver = this;
}

SettingsSaver::~SettingsSaver()
{
    if (currentSaver == this)
        currentSaver = nullptr;
    flush();
}

void SettingsSaver::schedule()
{
    // A running timer is not restarted, so a burst is written SaveDelayMs after its first change,
    // not postponed by each later one.
    if (!timer_.isActive())
        timer_.start();
}

void SettingsSaver::flush()
{
    if (timer_.isActive())
        save();
}

void SettingsSaver::save()
{
    timer_.stop();
    saveUserSettings();
    saveProgramSettingsFile();
    saveTextLists();
}

void noteSettingsChanged()
{
    if (currentSaver)
        currentSaver->schedule();
}

} // namespace telmir
