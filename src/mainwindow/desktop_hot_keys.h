#pragma once
#include <QString>

namespace telmir {

class GlobalHotKeys;

// The two configured global hot keys: "systemhot_key" brings the main window up (10011),
// "bosshot_key" hides or shows everything (10012).

// Replaces the registered hot keys with the ones of the user's settings.
void registerHotKeys(GlobalHotKeys& hotKeys);
// Registers a stored shortcut value (key code + 16384 for Ctrl + 32768 for Alt) under the name.
void addHotKey(GlobalHotKeys& hotKeys, const QString& name, int value);
// A registered hot key was pressed: posts its event to the main window.
void sysHotKeyHotKey(const GlobalHotKeys& hotKeys, int index);

} // namespace telmir
