#pragma once
#include <QString>

namespace telmir {

// Starting with the system: an XDG autostart entry named "Fernwick"
// ($XDG_CONFIG_HOME/autostart/Fernwick.desktop, ~/.config by default) that runs the executable.

QString autostartEntryFile();
// True when the entry exists and runs this executable.
bool autostartEntryExists(const QString& executable);
// Removes the entry if present, then writes it again when settings.startWithSystem is on.
// False, with "Failed to set data for 'Fernwick'" in the log, when it could not be written.
bool updateRunKey(const QString& executable);

} // namespace telmir
