/*
 * Builds and checks the store header: a length byte and the tag in a 16-byte field, the kind as 16
 * bits at byte 17, the version as 32 bits at byte 19, little-endian, the rest zero.
 */
#include "store/store_header.h"

#include <QtEndian>
#include <algorithm>

namespace telmir {

namespace {
constexpr char Tag[] = "Pavoli";
constexpr int TagWidth = 16, KindAt = 17, VersionAt = 19;
} // namespace

QByteArray storeHeaderBytes(StoreKind kind)
{
    QByteArray header(StoreHeaderSize, '\0');
    const int tagLength = int(sizeof Tag) - 1;
    header[0] = char(tagLength);
    std::copy_n(Tag, tagLength, header.data() + 1);
    qToLittleEndian<quint16>(quint16(kind), header.data() + KindAt);
    qToLittleEndian<quint32>(StoreFormatVersion, header.data() + VersionAt);
    return header;
}

bool isStoreHeader(QByteArrayView bytes, StoreKind kind)
{
    if (bytes.size() < StoreHeaderSize)
        return false;
    // A length byte above 16 is capped, so a damaged header compares only the 16 tag bytes and
    // fails.
    const int tagLength = std::min<int>(quint8(bytes[0]), TagWidth);
    const QByteArrayView tag = bytes.sliced(1, tagLength);
    return tag.compare(QByteArrayView(Tag), Qt::CaseInsensitive) == 0
        && qFromLittleEndian<quint16>(bytes.data() + KindAt) == quint16(kind)
        && qFromLittleEndian<quint32>(bytes.data() + VersionAt) == StoreFormatVersion;
}

} // namespace telmir
