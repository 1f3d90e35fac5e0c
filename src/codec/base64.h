#pragma once
#include <QByteArray>
#include <QString>

namespace telmir {

// MIME base64: standard alphabet, "=" padding, CR LF after every 76 output characters
// (counted over the whole value; a value whose length is a multiple of 76 ends with CR LF).
QString encodeBase64(const QByteArray& bytes);
QString encodeBase64(const void* data, qsizetype count);

// Ignores every character outside the alphabet and "=", decodes groups of four; an incomplete
// trailing group is left out. Returns false when the text holds no complete group or "=" stands
// anywhere but at the end of a group ("xx==", "xxx=").
bool decodeBase64(QStringView text, QByteArray& bytes);

} // namespace telmir
