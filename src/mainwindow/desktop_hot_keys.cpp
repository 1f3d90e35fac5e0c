#include "desktop_hot_keys.h"

#include "codec/share.h"
#include "core/event_bus.h"
#include "core/hotkey_values.h"
#include "core/service_registry.h"
#include "mainwindow/global_hot_keys.h"

namespace telmir {

void registerHotKeys(GlobalHotKeys& hotKeys)
{
    hotKeys.clearItems();
    addHotKey(hotKeys, systemHotKeyName, settings.systemkey);
    addHotKey(hotKeys, bossHotKeyName, settings.bosskey);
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
    if (!hotKeys.getItem(index, item) || !services.events)
        return;
    if (const int code = hotKeyEventCode(item.name))
        events().postToMain(code);
}

} // namespace telmir
