#pragma once
#include <QString>

namespace telmir {

// Where UserData/ and the program settings go when neither --home nor TELMIR_HOME says: beside
// the program while its folder can be written (a copy run from its build folder), else the
// user's data folder. An installed copy (<prefix>/bin/telmir leads to it) always uses the
// user's data folder: its folder belongs to the system, even for root.
QString defaultHomeFolder(const QString& programFolder);

// $XDG_DATA_HOME/telmir when that is an absolute path, else ~/.local/share/telmir.
QString xdgDataFolder();

} // namespace telmir
