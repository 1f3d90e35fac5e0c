#pragma once
#include <QByteArray>
#include <QString>

// The text form of a record on the core port: the UTF-16 text encoded one code unit at a
// time (surrogates become two 3-byte sequences), no byte-order mark.
QByteArray EncodeWireText(QStringView text);

// Decodes the same scheme. Any malformed sequence, or text ending inside a sequence,
// yields the empty text.
QString DecodeWireText(const char* data, qsizetype length);
inline QString DecodeWireText(const QByteArray& bytes) { return DecodeWireText(bytes.constData(), bytes.size()); }
