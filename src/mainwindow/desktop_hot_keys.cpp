#include "desktop_hot_keys.h"

#include "codec/share.h"
#include "core/event_bus.h"
#include "core/hotkey_values.h"
#include "core/services.h"
#include "mainwindow/sys_hot_key.h"

void RegisterHotKeys(TSysHotKey& hotKeys)
{
    hotKeys.ClearItems();
    AddHotKey(hotKeys, SystemHotKeyName, Settings.systemkey);
    AddHotKey(hotKeys, BossHotKeyName, Settings.bosskey);
}

void AddHotKey(TSysHotKey& hotKeys, const QString& name, int value)
{
    const auto decoded = DecodeHotKeyValue(value);
    if (!decoded)
        return; // Ctrl with no key
    hotKeys.AddItem(decoded->Modifiers, KeyIndex(decoded->KeyCode), name);
}

void SysHotKeyHotKey(const TSysHotKey& hotKeys, int index)
{
    THotKeyItem item;
    if (!hotKeys.GetItem(index, item) || !Services.Events)
        return;
    if (const int code = HotKeyEventCode(item.Name))
        Events().PostToMain(code);
}
