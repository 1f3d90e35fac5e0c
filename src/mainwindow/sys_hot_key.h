#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// What registers a combination with the desktop and reports its presses.
class THotKeyBackend {
public:
    virtual ~THotKeyBackend() = default;
    // Registers the combination under the identifier; false when the desktop refuses it.
    virtual bool Register(int id, std::uint8_t modifiers, int virtualKey) = 0;
    virtual void Unregister(int id) = 0;
    // Called with the identifier of a registered combination that was pressed.
    std::function<void(int id)> Pressed;
};

// The X11 global shortcuts.
std::unique_ptr<THotKeyBackend> MakeX11HotKeyBackend();

struct THotKeyItem {
    std::uint8_t Modifiers = 0; // hkShift, hkCtrl, hkAlt, hkWin
    std::uint8_t Key = 0;       // index into the key table; 0 = no key
    std::uint8_t Registered = 0;
    QString Name;
};

// A list of named global key combinations, registered with the desktop while Active; a
// press is reported with the item's position in the list. A combination the desktop refuses
// (another program holds it, or no key) stays listed as not registered and never fires.
class TSysHotKey : public QObject {
    Q_OBJECT
public:
    explicit TSysHotKey(std::unique_ptr<THotKeyBackend> backend = MakeX11HotKeyBackend(), QObject* parent = nullptr);
    ~TSysHotKey() override; // nothing stays registered

    bool Active() const { return active_; }
    void SetActive(bool on);
    THotKeyItem AddItem(std::uint8_t modifiers, int keyIndex, const QString& name);
    bool GetItem(int index, THotKeyItem& item) const;
    int Count() const { return int(items_.size()); }
    void ClearItems();

    std::function<void(int index)> OnHotKey;

private:
    void RegisterItem(int index);
    void UnregisterItem(int index);

    std::unique_ptr<THotKeyBackend> backend_;
    QList<THotKeyItem> items_;
    bool active_ = false;
};
