#include "wire_text.h"

namespace telmir {

QByteArray encodeWireText(QStringView text)
{
    // at most three bytes per code unit; write into the final buffer and shrink once.
    QByteArray bytes(text.size() * 3, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    auto* const start = out;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit < 0x80) {
            *out++ = static_cast<unsigned char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<unsigned char>(0xC0 | (unit >> 6));
            *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        } else {
            *out++ = static_cast<unsigned char>(0xE0 | (unit >> 12));
            *out++ = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        }
    }
    bytes.truncate(out - start);
    return bytes;
}

QString decodeWireText(const char* data, qsizetype length)
{
    if (data == nullptr || length <= 0)
        return QString();
    // Never more code units than bytes.
    QString text(length, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    auto* const start = out;
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = in + length;
    const auto isFollower = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    while (in < end) {
        const unsigned char lead = *in++;
        if (lead < 0x80) {
            *out++ = lead;
            continue;
        }
        // A lead byte takes two followers when its 0x20 bit is set, otherwise one; the
        // lead byte's own form is not checked.
        if (lead & 0x20) {
            if (end - in < 2 || !isFollower(in[0]) || !isFollower(in[1]))
                return QString();
            *out++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((in[0] & 0x3F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else {
            if (end - in < 1 || !isFollower(in[0]))
                return QString();
            *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[0] & 0x3F));
            in += 1;
        }
    }
    text.truncate(out - start);
    return text;
}

} // namespace telmir
