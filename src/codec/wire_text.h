#pragma once
#include <QByteArray>
#include <QString>

namespace telmir {

// The text form of a record on the core port: the UTF-16 text encoded one code unit at a
// time (surrogates become two 3-byte sequences), no byte-order mark.
QByteArray encodeWireText(QStringView text);

// Decodes the same scheme. Any malformed sequence, or text ending inside a sequence,
// yields the empty text.
QString decodeWireText(const char* data, qsizetype length);
inline QString decodeWireText(const QByteArray& bytes) { return decodeWireText(bytes.constData(), bytes.size()); }

} // namespace telmir
