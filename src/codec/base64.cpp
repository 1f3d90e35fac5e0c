/*
 * Encodes bytes as MIME base64 text and decodes such text back to bytes. Encoding works on whole
 * three-byte groups, then pads a one- or two-byte remainder. Decoding looks each character up in a
 * table built at compile time and turns each four-symbol group into up to three bytes.
 */
#include "base64.h"

#include <array>

namespace telmir {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int LineLength = 76;
constexpr signed char Padding = -2;
constexpr signed char Ignored = -1;

// Every ASCII code starts as Ignored; then the 64 alphabet letters get their six-bit values and
// "=" gets Padding.
constexpr std::array<signed char, 128> makeDecodeTable()
{
    std::array<signed char, 128> table {};
    table.fill(Ignored);
    for (int index = 0; index < 64; ++index)
        table[static_cast<unsigned char>(Alphabet[index])] = static_cast<signed char>(index);
    table['='] = Padding;
    return table;
}
constexpr auto DecodeTable = makeDecodeTable();

} // namespace

QString encodeBase64(const void* data, qsizetype count)
{
    if (data == nullptr || count <= 0)
        return QString();
    const auto* in = static_cast<const unsigned char*>(data);
    const qsizetype characters = (count + 2) / 3 * 4;
    // Exact size: four characters per started three-byte group plus one CR LF per full 76
    // characters, e.g. 57 bytes give 76 characters and one CR LF, 78 in all, so the uninitialized
    // buffer is filled to its end.
    QString text(characters + characters / LineLength * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    int column = 0;
    const auto put = [&](char16_t character) {
        *out++ = character;
        if (++column == LineLength) {
            *out++ = u'\r';
            *out++ = u'\n';
            column = 0;
        }
    };
    qsizetype position = 0;
    for (; position + 3 <= count; position += 3) {
        // Three bytes form 24 bits, read as four six-bit indexes from the top.
        const unsigned group = (in[position] << 16) | (in[position + 1] << 8) | in[position + 2];
        put(Alphabet[(group >> 18) & 0x3F]);
        put(Alphabet[(group >> 12) & 0x3F]);
        put(Alphabet[(group >> 6) & 0x3F]);
        put(Alphabet[group & 0x3F]);
    }
    const qsizetype rest = count - position;
    if (rest > 0) {
        // One leftover byte yields two letters and "==", two yield three letters and "=", e.g. the
        // single byte 0x4D gives "TQ==".
        const unsigned group = (in[position] << 16) | (rest == 2 ? in[position + 1] << 8 : 0);
        put(Alphabet[(group >> 18) & 0x3F]);
        put(Alphabet[(group >> 12) & 0x3F]);
        put(rest == 2 ? Alphabet[(group >> 6) & 0x3F] : '=');
        put('=');
    }
    return text;
}

QString encodeBase64(const QByteArray& bytes) { return encodeBase64(bytes.constData(), bytes.size()); }

bool decodeBase64(QStringView text, QByteArray& bytes)
{
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    int group[4];
    int filled = 0;
    bool anyGroup = false;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        // Code units of 128 and above are skipped before indexing, which keeps the lookup inside
        // the table.
        if (unit >= 128 || DecodeTable[unit] == Ignored)
            continue;
        group[filled++] = DecodeTable[unit];
        if (filled < 4)
            continue;
        filled = 0;
        // Padding may only close a group: "xx==" or "xxx=".
        if (group[0] == Padding || group[1] == Padding || (group[2] == Padding && group[3] != Padding)) {
            bytes.clear();
            return false;
        }
        // "xx==" yields one byte, "xxx=" two, a full group three.
        const int produced = group[2] == Padding ? 1 : group[3] == Padding ? 2 : 3;
        const unsigned value = (group[0] << 18) | (group[1] << 12) | ((produced > 1 ? group[2] : 0) << 6)
            | (produced > 2 ? group[3] : 0);
        bytes.append(static_cast<char>(value >> 16));
        if (produced > 1)
            bytes.append(static_cast<char>((value >> 8) & 0xFF));
        if (produced > 2)
            bytes.append(static_cast<char>(value & 0xFF));
        anyGroup = true;
    }
    // An incomplete trailing group carries no whole byte count and is left out.
    return anyGroup;
}

} // namespace telmir
