/*
 * Ties a list of named key combinations to the desktop through a backend. TSysHotKey registers
 * each item under its list position while active. It unregisters the item when it is made
 * inactive, when the list is cleared and when it is destroyed. The X11 backend grabs the keys, and
 * once its connection is open it reads presses whenever the connection's descriptor becomes
 * readable. Presses return through the backend's Pressed callback and reach OnHotKey only for
 * positions still in the list.
 */
#include "sys_hot_key.h"

#include "core/hotkey_values.h"
#include "mainwindow/x11_key_grabber.h"

#include <QSocketNotifier>

namespace {

class TX11HotKeyBackend : public THotKeyBackend {
public:
    bool Register(int id, std::uint8_t modifiers, int virtualKey) override
    {
        const bool grabbed = grabber_.Grab(id, modifiers, virtualKey);
        // One notifier is made, the first time the grabber is open, and later registrations reuse
        // it.
        if (grabber_.IsOpen() && !notifier_) {
            notifier_ = std::make_unique<QSocketNotifier>(grabber_.Fd(), QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadPresses(); });
        }
        return grabbed;
    }
    void Unregister(int id) override { grabber_.Ungrab(id); }

private:
    void ReadPresses()
    {
        for (int id : grabber_.TakePresses())
            if (Pressed)
                Pressed(id);
    }

    TX11KeyGrabber grabber_;
    std::unique_ptr<QSocketNotifier> notifier_; // before the grabber goes: declared after it
};

} // namespace

std::unique_ptr<THotKeyBackend> MakeX11HotKeyBackend() { return std::make_unique<TX11HotKeyBackend>(); }

TSysHotKey::TSysHotKey(std::unique_ptr<THotKeyBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend))
{
    backend_->Pressed = [this](int id) {
        // A press for a position no longer listed, as after ClearItems, is dropped.
        if (OnHotKey && id >= 0 && id < items_.size())
            OnHotKey(id);
    };
}

TSysHotKey::~TSysHotKey() { SetActive(false); }

void TSysHotKey::SetActive(bool on)
{
    // Setting the state it already has does nothing, so items are not registered twice.
    if (on == active_)
        return;
    active_ = on;
    for (int index = 0; index < items_.size(); ++index) {
        if (on)
            RegisterItem(index);
        else
            UnregisterItem(index);
    }
}

void TSysHotKey::RegisterItem(int index)
{
    THotKeyItem& item = items_[index];
    // Key index 0 is no key: the desktop would refuse it (and X11 would read it as any key).
    const int code = HotKeyCode(item.Key);
    // Registered records the result, so UnregisterItem calls the backend only for combinations
    // that took.
    item.Registered = code != 0 && backend_->Register(index, item.Modifiers, code) ? 1 : 0;
}

void TSysHotKey::UnregisterItem(int index)
{
    THotKeyItem& item = items_[index];
    if (item.Registered)
        backend_->Unregister(index);
    item.Registered = 0;
}

THotKeyItem TSysHotKey::AddItem(std::uint8_t modifiers, int keyIndex, const QString& name)
{
    THotKeyItem item;
    // Other modifier bits are dropped, and a key outside 1 to HotKeyTableSize − 1 is stored as 0,
    // which RegisterItem never registers.
    item.Modifiers = modifiers & (hkShift | hkCtrl | hkAlt | hkWin);
    item.Key = std::uint8_t(keyIndex > 0 && keyIndex < HotKeyTableSize ? keyIndex : 0);
    item.Name = name;
    items_.append(item);
    if (active_)
        RegisterItem(int(items_.size()) - 1);
    return items_.last();
}

bool TSysHotKey::GetItem(int index, THotKeyItem& item) const
{
    if (index < 0 || index >= items_.size())
        return false;
    item = items_.at(index);
    return true;
}

void TSysHotKey::ClearItems()
{
    if (active_)
        for (int index = 0; index < items_.size(); ++index)
            UnregisterItem(index);
    items_.clear();
}
