#pragma once
#include <QString>

namespace telmir {

// The program settings file (programSettingsFile()), the shared text lists in UserData and
// the log file.

// Sets revertmsg and the automatic-reply and quick-reply lists to their defaults, loads the
// lists that exist (basepic.txt and charpic.txt fall back to the copies shipped beside the
// executable), reads "core_port", "runmini", "mainfrm_left" and "mainfrm_top" (a value that
// does not convert counts as absent) and whether the start-with-the-system entry for
// `executable` exists.
void loadProgramSettings(const QString& executable);

// Writes log.txt, message.txt, quickmsg.txt and IPBound.txt, then the program settings file.
bool saveProgramSettings();
bool saveProgramSettingsFile();
bool saveTextLists();       // message.txt, quickmsg.txt, IPBound.txt
bool saveLogFile();         // log.txt, replaced by this run's log
bool saveEmoticonList();    // basepic.txt (the emoticon manager, when it closes)
bool saveCharPictureList(); // charpic.txt

// Everything the settings dialog changes, written at once rather than at exit: the user's
// settings, the program settings file, the text lists and the start-with-the-system entry.
bool saveChangedSettings(const QString& executable);

QString textListFile(const QString& name); // userDataFolder()/name

} // namespace telmir
