#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace telmir {

// The 23-byte header of both store files: tag "Pavoli", file kind, format version.
enum class StoreKind : std::uint16_t { Contacts = 1001, Messages = 1002 };

inline constexpr int StoreHeaderSize = 23;
inline constexpr std::uint32_t StoreFormatVersion = 1200;

QByteArray storeHeaderBytes(StoreKind kind);
// True when the tag is "Pavoli" in any letter case and kind and version match.
bool isStoreHeader(QByteArrayView bytes, StoreKind kind);

} // namespace telmir
