#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace telmir {

// What registers a combination with the desktop and reports its presses.
class HotKeyBackend {
public:
    virtual ~HotKeyBackend() = default;
    // Registers the combination under the identifier; false when the desktop refuses it.
    virtual bool registerKey(int id, std::uint8_t modifiers, int virtualKey) = 0;
    virtual void unregister(int id) = 0;
    // Called with the identifier of a registered combination that was pressed.
    std::function<void(int id)> pressed;
};

// The X11 global shortcuts.
std::unique_ptr<HotKeyBackend> makeX11HotKeyBackend();

struct HotKeyItem {
    std::uint8_t modifiers = 0; // hkShift, hkCtrl, hkAlt, hkWin
    std::uint8_t key = 0;       // index into the key table; 0 = no key
    std::uint8_t registered = 0;
    QString name;
};

// A list of named global key combinations, registered with the desktop while active; a
// press is reported with the item's position in the list. A combination the desktop refuses
// (another program holds it, or no key) stays listed as not registered and never fires.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotKeys(std::unique_ptr<HotKeyBackend> backend = makeX11HotKeyBackend(), QObject* parent = nullptr);
    ~GlobalHotKeys() override; // nothing stays registered

    bool active() const { return active_; }
    void setActive(bool on);
    HotKeyItem addItem(std::uint8_t modifiers, int keyIndex, const QString& name);
    bool getItem(int index, HotKeyItem& item) const;
    int count() const { return int(items_.size()); }
    void clearItems();

    std::function<void(int index)> onHotKey;

private:
    void registerItem(int index);
    void unregisterItem(int index);

    std::unique_ptr<HotKeyBackend> backend_;
    QList<HotKeyItem> items_;
    bool active_ = false;
};

} // namespace telmir
