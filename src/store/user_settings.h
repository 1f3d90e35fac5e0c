#pragma once
#include <QString>

namespace telmir {

// The user's settings file userFolder()/userconfig.xml: the per-user values of settings.

QString userSettingsFile();

// Reads the file if it exists, key by key in a fixed order: a text key takes what it reads
// (empty when missing); the first integer or boolean key that is missing or does not convert
// ends the reading, and it and every later key keep their values. A file that does not parse
// is renamed aside and every value stays.
void loadUserSettings();
// Writes every key with its current value (atomic replace); false when it could not be written.
bool saveUserSettings();

} // namespace telmir
