#pragma once
#include <cstdint>
#include <vector>

namespace telmir {

// Keys travel as the virtual-key codes of the widest-spread desktop system, so that peers on
// any system understand each other; these map them to X keysyms and Qt keys and back.
// Unknown codes map to 0.
std::uint32_t keysymForVirtualKey(int virtualKey);
int virtualKeyForKeysym(std::uint32_t keysym);
int virtualKeyForQtKey(int qtKey);

// What one "MouseEvent" does to X pointer buttons (1 left, 2 middle, 3 right, 4 and 5 the
// wheel up and down), in order. A wheel delta of 120 is one notch; a smaller one still turns
// one notch.
struct ButtonAction {
    int button = 0;
    bool press = false;
    friend bool operator==(const ButtonAction&, const ButtonAction&) = default;
};
std::vector<ButtonAction> buttonActionsForMouseFlags(int flags, int wheel);
// The flag for a Qt mouse button (Qt::MouseButton) pressed or released; -1 for other buttons.
int mouseFlagForQtButton(int qtButton, bool press);

} // namespace telmir
