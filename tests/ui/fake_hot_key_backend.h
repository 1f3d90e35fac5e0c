#pragma once
#include "mainwindow/global_hot_keys.h"

#include <set>
#include <string>
#include <vector>

namespace telmir {

// What the fake desktop was asked; outlives the backend so destruction can be checked.
struct DesktopLog {
    std::vector<std::string> calls;
    std::set<int> registered;
    std::set<int> refused; // virtual-key codes the desktop refuses
};

// records what the hot-key list asks of the desktop instead of grabbing keys.
class FakeBackend : public HotKeyBackend {
public:
    explicit FakeBackend(DesktopLog& log) : log_(log) { }
    bool registerKey(int id, std::uint8_t modifiers, int virtualKey) override
    {
        log_.calls.push_back("+" + std::to_string(id) + ":" + std::to_string(modifiers) + ":"
                             + std::to_string(virtualKey));
        if (log_.refused.count(virtualKey))
            return false;
        log_.registered.insert(id);
        return true;
    }
    void unregister(int id) override
    {
        log_.calls.push_back("-" + std::to_string(id));
        log_.registered.erase(id);
    }

private:
    DesktopLog& log_;
};

} // namespace telmir
