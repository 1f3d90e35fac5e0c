#pragma once
#include <QObject>
#include <QTimer>

namespace telmir {

// Writes the settings shortly after they change, so a crash or a kill loses none of them:
// userconfig.xml, the program settings file and the text lists, each replaced atomically.
// The settings are the user-interface thread's values, so the saver lives there too. While
// one exists, noteSettingsChanged() schedules it.
class SettingsSaver : public QObject {
    Q_OBJECT
public:
    static constexpr int SaveDelayMs = 200; // changes in one burst are written once

    explicit SettingsSaver(QObject* parent = nullptr);
    ~SettingsSaver() override; // a save still due is written first

    void schedule();
    bool due() const { return timer_.isActive(); }
    // Writes now if a save is due.
    void flush();

    SettingsSaver(const SettingsSaver&) = delete;
    SettingsSaver& operator=(const SettingsSaver&) = delete;

private:
    void save();
    QTimer timer_;
};

// A setting was changed in memory: it reaches the disk shortly (nothing while no saver runs,
// for example before the user's settings are loaded). User-interface thread.
void noteSettingsChanged();

} // namespace telmir
