#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace telmir {

// Modifier flags of a global hot key.
enum HotKeyModifier : std::uint8_t { hkShift = 1, hkCtrl = 2, hkAlt = 4, hkWin = 8 };

// The key table of the hot keys: index -> virtual-key code (Windows numbering, which the
// stored values use). index 0 is "no key".
inline constexpr int HotKeyTableSize = 103;
// The code at the index; 0 for an index outside the table.
int hotKeyCode(int index);
// The index of the code in the table; 0 when the code is not in it.
int keyIndex(int code);

// A stored hot-key value decoded: the key code and its modifiers.
struct HotKeyValue {
    std::uint8_t modifiers = 0;
    int keyCode = 0;
    bool operator==(const HotKeyValue&) const = default;
};
// The value as the settings store it: the key code plus 16384 for Ctrl and 32768 for Alt,
// decoded by thresholds that are exact for letters and digits. 16384 alone (Ctrl with no
// key) decodes to nothing.
std::optional<HotKeyValue> decodeHotKeyValue(int value);

// The names of the configured hot keys and the events they raise.
inline const QString systemHotKeyName = QStringLiteral("systemhot_key");
inline const QString bossHotKeyName = QStringLiteral("bosshot_key");
// Registered only while this screen is shared: it ends that session.
inline const QString remoteStopHotKeyName = QStringLiteral("remotestop_key");
// 10011 for the system hot key, 10012 for the boss key, 10086 for the remote stop key (names
// compared without regard to case), 0 for any other name.
int hotKeyEventCode(const QString& name);

} // namespace telmir
