#pragma once
#include <QString>

namespace telmir {

// Where UserData/ and the program settings go when neither --home nor TELMIR_HOME says: beside
// the program while its folder can be written (a copy run from its build folder), else the
// user's data folder, since an installed copy's folder belongs to the system.
QString defaultHomeFolder(const QString& programFolder);

// $XDG_DATA_HOME/telmir when that is an absolute path, else ~/.local/share/telmir.
QString xdgDataFolder();

} // namespace telmir
