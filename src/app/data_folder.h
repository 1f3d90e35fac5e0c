#pragma once
#include <QString>
#include <QStringList>

namespace telmir {

// Where UserData/ and the program settings go when neither --home nor TELMIR_HOME says: beside
// the program while its folder can be written (a copy run from its build folder), else the
// user's data folder. An installed copy (<prefix>/bin/telmir leads to it) always uses the
// user's data folder: its folder belongs to the system, even for root.
QString defaultHomeFolder(const QString& program);

// $XDG_DATA_HOME/telmir when that is an absolute path, else ~/.local/share/telmir.
QString xdgDataFolder();

// Takes from others every right on the user's data at start: UserData/ and everything in it,
// the settings file and the log of `home`, and `home` itself when it is Telmir's own (the user's
// data folder, `ownHome`). Earlier versions made them readable by all. Returns what could not
// be changed.
QStringList makeDataPrivate(const QString& home, bool ownHome);

// Where the single-instance lock may go, best first: $XDG_RUNTIME_DIR when it is a folder of
// this user that nobody else may write, the user's data folder, then `home`.
QStringList lockFolders(const QString& home);

} // namespace telmir
