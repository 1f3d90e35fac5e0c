/*
 * Keeps a list of named key combinations and mirrors it onto a HotKeyBackend. An item's position
 * in the list is the identifier it is registered under, so a backend press maps straight back to
 * an index. Items are registered only while active: setActive walks the whole list either way, and
 * addItem registers just the new item. The X11 backend creates a socket notifier once its grabber
 * is open and reads queued presses whenever the socket becomes readable.
 */
#include "global_hot_keys.h"

#include "core/hotkey_values.h"
#include "mainwindow/x11_key_grabber.h"

#include <QSocketNotifier>

namespace telmir {

namespace {

class X11HotKeyBackend : public HotKeyBackend {
public:
    bool registerKey(int id, std::uint8_t modifiers, int virtualKey) override
    {
        const bool grabbed = grabber_.grab(id, modifiers, virtualKey);
        if (grabber_.isOpen() && !notifier_) {
            notifier_ = std::make_unique<QSocketNotifier>(grabber_.fd(), QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readPresses(); });
        }
        return grabbed;
    }
    void unregister(int id) override { grabber_.ungrab(id); }

private:
    void readPresses()
    {
        for (int id : grabber_.takePresses())
            if (pressed)
                pressed(id);
    }

    X11KeyGrabber grabber_;
    std::unique_ptr<QSocketNotifier> notifier_; // before the grabber goes: declared after it
};

} // namespace

std::unique_ptr<HotKeyBackend> makeX11HotKeyBackend() { return std::make_unique<X11HotKeyBackend>(); }

GlobalHotKeys::GlobalHotKeys(std::unique_ptr<HotKeyBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend))
{
    backend_->pressed = [this](int id) {
        // Ids are list positions, so only those inside the current list are passed on; clearItems
        // may have emptied it.
        if (onHotKey && id >= 0 && id < items_.size())
            onHotKey(id);
    };
}

GlobalHotKeys::~GlobalHotKeys() { setActive(false); }

void GlobalHotKeys::setActive(bool on)
{
    if (on == active_)
        return;
    active_ = on;
    for (int index = 0; index < items_.size(); ++index) {
        if (on)
            registerItem(index);
        else
            unregisterItem(index);
    }
}

void GlobalHotKeys::registerItem(int index)
{
    HotKeyItem& item = items_[index];
    // key index 0 is no key: the desktop would refuse it (and X11 would read it as any key).
    const int code = hotKeyCode(item.key);
    // registered records whether the backend accepted, so unregisterItem releases only what was
    // actually taken.
    item.registered = code != 0 && backend_->registerKey(index, item.modifiers, code) ? 1 : 0;
}

void GlobalHotKeys::unregisterItem(int index)
{
    HotKeyItem& item = items_[index];
    if (item.registered)
        backend_->unregister(index);
    item.registered = 0;
}

HotKeyItem GlobalHotKeys::addItem(std::uint8_t modifiers, int keyIndex, const QString& name)
{
    HotKeyItem item;
    // Bits outside the four modifiers are dropped, and a key index outside the table becomes 0,
    // which registerItem never registers.
    item.modifiers = modifiers & (hkShift | hkCtrl | hkAlt | hkWin);
    item.key = std::uint8_t(keyIndex > 0 && keyIndex < HotKeyTableSize ? keyIndex : 0);
    item.name = name;
    items_.append(item);
    if (active_)
        registerItem(int(items_.size()) - 1);
    return items_.last();
}

bool GlobalHotKeys::getItem(int index, HotKeyItem& item) const
{
    if (index < 0 || index >= items_.size())
        return false;
    item = items_.at(index);
    return true;
}

void GlobalHotKeys::clearItems()
{
    if (active_)
        for (int index = 0; index < items_.size(); ++index)
            unregisterItem(index);
    items_.clear();
}

} // namespace telmir
