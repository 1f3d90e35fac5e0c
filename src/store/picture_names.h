#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

namespace telmir {

constexpr qsizetype PictureNameLength = 34;

// "{" + 32 hexadecimal digits + "}".
bool isPictureName(QStringView text);
// The picture names in a message text, in order, each once (letter case ignored).
QStringList pictureNamesIn(QStringView text);

} // namespace telmir
