#pragma once
#include <QString>

namespace telmir {

class GlobalHotKeys;
class RemoteSessions;

// The configured global hot keys: "systemhot_key" brings the main window up (10011),
// "bosshot_key" hides or shows everything (10012), and "remotestop_key" ends the session
// that shares this screen (10086 to every class).

// Replaces the registered hot keys with the ones of the user's settings; the remote stop
// key only while this screen is shared, so it takes no combination from other programs
// the rest of the time.
void registerHotKeys(GlobalHotKeys& hotKeys, bool remoteSharing = false);
// Registers the hot keys again whenever `sessions` begin or stop sharing this screen.
void followRemoteSharing(GlobalHotKeys& hotKeys, RemoteSessions& sessions);
// Registers a stored shortcut value (key code + 16384 for Ctrl + 32768 for Alt) under the name.
void addHotKey(GlobalHotKeys& hotKeys, const QString& name, int value);
// A registered hot key was pressed: posts its event to the main window (the remote stop key's
// to every class).
void sysHotKeyHotKey(const GlobalHotKeys& hotKeys, int index);

} // namespace telmir
