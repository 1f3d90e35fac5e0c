#pragma once
#include <QString>

namespace telmir {

// Picture names with a fixed meaning in message texts. No shipped file can have these
// digests, so the image cache registers a shipped file named after each (for example
// images/{C0A5F6F0DF3AA55A549DAF001C105552}.gif) under the name itself.
inline const QString downloadPlaceholderPicture = QStringLiteral("{C0A5F6F0DF3AA55A549DAF001C105552}");
inline const QString downloadFailedPicture = QStringLiteral("{4E16CB00351DC3DCE729E87E97100564}");
inline const QString noticeIconPicture = QStringLiteral("{D2795E8AAFCE7669FAE6A3292B740FA7}");

} // namespace telmir
