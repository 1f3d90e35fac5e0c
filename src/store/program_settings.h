#pragma once
#include <QString>

// The program settings file (ProgramSettingsFile()), the shared text lists in UserData and
// the log file.

// Sets revertmsg and the automatic-reply and quick-reply lists to their defaults, loads the
// lists that exist (basepic.txt and charpic.txt fall back to the copies shipped beside the
// executable), reads "core_port", "runmini", "mainfrm_left" and "mainfrm_top" (a value that
// does not convert counts as absent) and whether the start-with-the-system entry for
// `executable` exists.
void LoadProgramSettings(const QString& executable);

// Writes log.txt, message.txt, quickmsg.txt and IPBound.txt, then the program settings file.
bool SaveProgramSettings();
bool SaveProgramSettingsFile();
bool SaveTextLists(); // message.txt, quickmsg.txt, IPBound.txt
bool SaveLogFile();   // log.txt, replaced by this run's log
bool SaveEmoticonList();      // basepic.txt (the emoticon manager, when it closes)
bool SaveCharPictureList();   // charpic.txt

// Everything the settings dialog changes, written at once rather than at exit: the user's
// settings, the program settings file, the text lists and the start-with-the-system entry.
bool SaveChangedSettings(const QString& executable);

QString TextListFile(const QString& name); // UserDataFolder()/name
