#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace telmir {

// The text lists in UserData (message.txt, quickmsg.txt, IPBound.txt, basepic.txt, ...):
// one entry per line. Written as UTF-16LE with a byte-order mark, every entry followed by
// CR LF. read with a UTF-16LE, UTF-16BE or UTF-8 byte-order mark in that encoding; without
// one as UTF-8 when the bytes are valid UTF-8, otherwise as GBK, the code page of the lists
// that existing installations wrote.

enum class TextListRead { Missing, Loaded, Unreadable };

// Replaces `list` with the file's entries when it loads. A file that exists but does not
// decode (or is larger than any list could be) is renamed aside and `list` is left alone; one
// that cannot be opened (rights) is left where it is and noted (data_notices.h).
TextListRead loadTextList(const QString& path, QStringList& list);
// Atomic replace; false when the file could not be written.
bool saveTextList(const QString& path, const QStringList& list);

// The decoding step on its own: false when the bytes are not text in any of the encodings.
bool decodeTextList(QByteArrayView bytes, QStringList& entries);

} // namespace telmir
