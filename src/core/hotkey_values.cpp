/*
 * Maps hot-key table indices to virtual-key codes and back, decodes stored hot-key values into key
 * and modifiers, and maps hot-key names to event codes. The table is built once at compile time,
 * and hotKeyCode and keyIndex both read it.
 */
#include "hotkey_values.h"

#include "core/event_codes.h"

#include <array>

namespace telmir {

namespace {

constexpr std::array<std::uint8_t, HotKeyTableSize> makeKeyTable()
{
    std::array<std::uint8_t, HotKeyTableSize> table {};
    // Filling starts at index 1, so slot 0 stays 0 for "no key"; the 102 codes listed below fill
    // indices 1 to 102 exactly, matching a size of 103.
    int index = 1;
    for (int code : {3, 8, 9, 12, 13, 19, 20, 27, 32})
        table[index++] = std::uint8_t(code);
    auto range = [&](int first, int last) {
        for (int code = first; code <= last; ++code)
            table[index++] = std::uint8_t(code);
    };
    range(33, 40);                  // page Up .. Down
    range(41, 41);                  // select
    range(43, 47);                  // execute, print screen, Insert, remove, help
    range(48, 57);                  // digits
    range(65, 90);                  // letters
    range(96, 111);                 // numeric keypad
    range(112, 135);                // F1 .. F24
    for (int code : {144, 145, 93}) // Num Lock, Scroll Lock, Applications
        table[index++] = std::uint8_t(code);
    return table;
}

constexpr std::array<std::uint8_t, HotKeyTableSize> KeyTable = makeKeyTable();
// Pins the layout: code 3 first, letters from index 34, Applications last.
static_assert(KeyTable[1] == 3 && KeyTable[34] == 65 && KeyTable[102] == 93);

constexpr int CtrlValue = 16384;
constexpr int AltValue = 32768;
constexpr int PastLetters = 91; // the code after Z

} // namespace

int hotKeyCode(int index) { return index > 0 && index < HotKeyTableSize ? KeyTable[index] : 0; }

int keyIndex(int code)
{
    // A code of 0 or less answers 0 at once instead of matching the empty slot 0.
    if (code <= 0)
        return 0;
    for (int index = 1; index < HotKeyTableSize; ++index)
        if (KeyTable[index] == code)
            return index;
    return 0;
}

std::optional<HotKeyValue> decodeHotKeyValue(int value)
{
    // Thresholds are tried from the top: 49217 (49152 + 65) gives Ctrl and Alt with 65, 32833
    // gives Alt with 65, 16449 gives Ctrl with 65, and 65 gives no modifiers.
    if (value >= AltValue + PastLetters)
        return HotKeyValue {std::uint8_t(hkCtrl | hkAlt), value - AltValue - CtrlValue};
    if (value >= CtrlValue + PastLetters)
        return HotKeyValue {hkAlt, value - AltValue};
    if (value > CtrlValue)
        return HotKeyValue {hkCtrl, value - CtrlValue};
    if (value < CtrlValue)
        return HotKeyValue {0, value};
    return std::nullopt;
}

int hotKeyEventCode(const QString& name)
{
    if (name.compare(bossHotKeyName, Qt::CaseInsensitive) == 0)
        return evBossKey;
    if (name.compare(systemHotKeyName, Qt::CaseInsensitive) == 0)
        return evShowMain;
    if (name.compare(remoteStopHotKeyName, Qt::CaseInsensitive) == 0)
        return evRemoteStopKey;
    return 0;
}

} // namespace telmir
