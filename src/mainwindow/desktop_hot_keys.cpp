#include "desktop_hot_keys.h"

#include "codec/share.h"
#include "core/event_bus.h"
#include "core/hotkey_values.h"
#include "core/services.h"
#include "mainwindow/sys_hot_key.h"

void registerHotKeys(TSysHotKey& hotKeys)
{
    hotKeys.clearItems();
    addHotKey(hotKeys, systemHotKeyName, settings.systemkey);
    addHotKey(hotKeys, bossHotKeyName, settings.bosskey);
}

void addHotKey(TSysHotKey& hotKeys, const QString& name, int value)
{
    const auto decoded = decodeHotKeyValue(value);
    if (!decoded)
        return; // Ctrl with no key
    hotKeys.addItem(decoded->modifiers, keyIndex(decoded->keyCode), name);
}

void sysHotKeyHotKey(const TSysHotKey& hotKeys, int index)
{
    THotKeyItem item;
    if (!hotKeys.getItem(index, item) || !services.events)
        return;
    if (const int code = hotKeyEventCode(item.name))
        events().postToMain(code);
}
