/*
 * Turns the user's stored shortcut values into entries of a GlobalHotKeys list and routes their
 * presses to the event bus. registerHotKeys rebuilds the whole list each time, so
 * followRemoteSharing only has to call it again when sharing starts or stops. A press reaches
 * sysHotKeyHotKey with the item's index, and the item's name is mapped back to an event code.
 */
#include "desktop_hot_keys.h"

#include "codec/share.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "core/hotkey_values.h"
#include "core/service_registry.h"
#include "mainwindow/global_hot_keys.h"
#include "remote/remote_sessions.h"

namespace telmir {

void registerHotKeys(GlobalHotKeys& hotKeys, bool remoteSharing)
{
    // Clearing first means a rebuild never lists the same name twice.
    hotKeys.clearItems();
    addHotKey(hotKeys, systemHotKeyName, settings.systemkey);
    addHotKey(hotKeys, bossHotKeyName, settings.bosskey);
    // A zero stop key is skipped here; the other two rely on addHotKey to drop values that do not
    // decode.
    if (remoteSharing && settings.remotestopkey != 0)
        addHotKey(hotKeys, remoteStopHotKeyName, settings.remotestopkey);
}

void followRemoteSharing(GlobalHotKeys& hotKeys, RemoteSessions& sessions)
{
    QObject::connect(&sessions, &RemoteSessions::sharingChanged, &hotKeys,
                     [&hotKeys](bool sharing) { registerHotKeys(hotKeys, sharing); });
}

void addHotKey(GlobalHotKeys& hotKeys, const QString& name, int value)
{
    const auto decoded = decodeHotKeyValue(value);
    if (!decoded)
        return; // Ctrl with no key
    hotKeys.addItem(decoded->modifiers, keyIndex(decoded->keyCode), name);
}

void sysHotKeyHotKey(const GlobalHotKeys& hotKeys, int index)
{
    HotKeyItem item;
    // getItem rejects an index outside the list, and without an events service the press is
    // dropped.
    if (!hotKeys.getItem(index, item) || !services.events)
        return;
    const int code = hotKeyEventCode(item.name);
    if (code == evRemoteStopKey)
        events().postToAll(code); // the remote sessions are no window
    else if (code != 0)
        events().postToMain(code);
}

} // namespace telmir
