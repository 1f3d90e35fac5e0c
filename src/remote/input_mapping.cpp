/*
 * Translates key and mouse codes between the wire's virtual-key codes, X keysyms and Qt keys. Each
 * translation first handles the contiguous runs (letters, digits, keypad digits, function keys)
 * arithmetically and only then searches keyTable linearly, so the order of rows decides
 * duplicates. Mouse flags from one event expand into an ordered list of X button presses and
 * releases, with wheel deltas turned into whole notches.
 */
#include "input_mapping.h"

#include "remote/remote_records.h"

#include <Qt>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>

namespace telmir {

namespace {

struct KeyEntry {
    int virtualKey;
    std::uint32_t keysym;
    int qtKey; // 0 when Qt has no key of its own for it
};

// The first entry wins in each direction, so the generic modifier codes come before the
// left/right ones.
constexpr KeyEntry keyTable[] = {
    {0x08, XK_BackSpace, Qt::Key_Backspace},
    {0x09, XK_Tab, Qt::Key_Tab},
    {0x0D, XK_Return, Qt::Key_Return},
    {0x0D, XK_KP_Enter, Qt::Key_Enter},
    {0x10, XK_Shift_L, Qt::Key_Shift},
    {0x11, XK_Control_L, Qt::Key_Control},
    {0x12, XK_Alt_L, Qt::Key_Alt},
    {0x13, XK_Pause, Qt::Key_Pause},
    {0x14, XK_Caps_Lock, Qt::Key_CapsLock},
    {0x1B, XK_Escape, Qt::Key_Escape},
    {0x20, XK_space, Qt::Key_Space},
    {0x21, XK_Prior, Qt::Key_PageUp},
    {0x22, XK_Next, Qt::Key_PageDown},
    {0x23, XK_End, Qt::Key_End},
    {0x24, XK_Home, Qt::Key_Home},
    {0x25, XK_Left, Qt::Key_Left},
    {0x26, XK_Up, Qt::Key_Up},
    {0x27, XK_Right, Qt::Key_Right},
    {0x28, XK_Down, Qt::Key_Down},
    {0x2C, XK_Print, Qt::Key_Print},
    {0x2D, XK_Insert, Qt::Key_Insert},
    {0x2E, XK_Delete, Qt::Key_Delete},
    {0x5B, XK_Super_L, Qt::Key_Meta},
    {0x5C, XK_Super_R, 0},
    {0x5D, XK_Menu, Qt::Key_Menu},
    {0x6A, XK_KP_Multiply, 0},
    {0x6B, XK_KP_Add, 0},
    {0x6D, XK_KP_Subtract, 0},
    {0x6E, XK_KP_Decimal, 0},
    {0x6F, XK_KP_Divide, 0},
    {0x90, XK_Num_Lock, Qt::Key_NumLock},
    {0x91, XK_Scroll_Lock, Qt::Key_ScrollLock},
    {0xA0, XK_Shift_L, 0},
    {0xA1, XK_Shift_R, 0},
    {0xA2, XK_Control_L, 0},
    {0xA3, XK_Control_R, 0},
    {0xA4, XK_Alt_L, 0},
    {0xA5, XK_Alt_R, 0},
    {0xBA, XK_semicolon, Qt::Key_Semicolon},
    {0xBB, XK_equal, Qt::Key_Equal},
    {0xBC, XK_comma, Qt::Key_Comma},
    {0xBD, XK_minus, Qt::Key_Minus},
    {0xBE, XK_period, Qt::Key_Period},
    {0xBF, XK_slash, Qt::Key_Slash},
    {0xC0, XK_grave, Qt::Key_QuoteLeft},
    {0xDB, XK_bracketleft, Qt::Key_BracketLeft},
    {0xDC, XK_backslash, Qt::Key_Backslash},
    {0xDD, XK_bracketright, Qt::Key_BracketRight},
    {0xDE, XK_apostrophe, Qt::Key_Apostrophe},
};

// Caps one wheel event at 20 notches, that is 40 button actions.
constexpr int MaxWheelNotches = 20;

} // namespace

std::uint32_t keysymForVirtualKey(int virtualKey)
{
    // Letters become lower-case keysyms: 'C' gives XK_a + 2, which is XK_c.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + std::uint32_t(virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + std::uint32_t(virtualKey - '0');
    // 0x60 to 0x69 run in keypad-digit order, so 0x63 gives XK_KP_3.
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return XK_KP_0 + std::uint32_t(virtualKey - 0x60);
    if (virtualKey >= 0x70 && virtualKey <= 0x87) // F1 to F24
        return XK_F1 + std::uint32_t(virtualKey - 0x70);
    // First match wins: 0x0D gives XK_Return rather than XK_KP_Enter, and 0xA0 gives XK_Shift_L.
    for (const KeyEntry& entry : keyTable)
        if (entry.virtualKey == virtualKey)
            return entry.keysym;
    return 0;
}

int virtualKeyForKeysym(std::uint32_t keysym)
{
    // Both XK_a to XK_z and XK_A to XK_Z map to the same upper-case letter code, so shifted and
    // unshifted letters give one virtual key.
    if (keysym >= XK_a && keysym <= XK_z)
        return 'A' + int(keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z)
        return 'A' + int(keysym - XK_A);
    if (keysym >= XK_0 && keysym <= XK_9)
        return '0' + int(keysym - XK_0);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return 0x60 + int(keysym - XK_KP_0);
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return 0x70 + int(keysym - XK_F1);
    // XK_Shift_L, XK_Control_L and XK_Alt_L each appear twice; the generic rows come first, so
    // they return 0x10, 0x11 and 0x12, never 0xA0, 0xA2 or 0xA4.
    for (const KeyEntry& entry : keyTable)
        if (entry.keysym == keysym)
            return entry.virtualKey;
    return 0;
}

int virtualKeyForQtKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // the same codes
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    // Rows with qtKey 0 are skipped, so a Qt key of 0 cannot match a keypad operator or
    // side-specific modifier row and returns 0 instead.
    for (const KeyEntry& entry : keyTable)
        if (entry.qtKey != 0 && entry.qtKey == qtKey)
            return entry.virtualKey;
    return 0;
}

std::vector<ButtonAction> buttonActionsForMouseFlags(int flags, int wheel)
{
    static constexpr struct {
        int flag;
        ButtonAction action;
    } buttons[] = {
        {MouseLeftDown, {1, true}}, {MouseLeftUp, {1, false}},    {MouseRightDown, {3, true}},
        {MouseRightUp, {3, false}}, {MouseMiddleDown, {2, true}}, {MouseMiddleUp, {2, false}},
    };
    std::vector<ButtonAction> actions;
    for (const auto& button : buttons)
        if (flags & button.flag)
            actions.push_back(button.action);
    if ((flags & MouseWheel) && wheel != 0) {
        // A positive delta turns the wheel up as button 4, a negative one down as button 5.
        const int button = wheel > 0 ? 4 : 5;
        // A hostile delta must not turn into millions of clicks.
        const int notches = std::clamp(std::abs(wheel) / 120, 1, MaxWheelNotches);
        for (int i = 0; i < notches; ++i) {
            actions.push_back({button, true});
            actions.push_back({button, false});
        }
    }
    return actions;
}

int mouseFlagForQtButton(int qtButton, bool press)
{
    switch (qtButton) {
    case Qt::LeftButton:
        return press ? MouseLeftDown : MouseLeftUp;
    case Qt::RightButton:
        return press ? MouseRightDown : MouseRightUp;
    case Qt::MiddleButton:
        return press ? MouseMiddleDown : MouseMiddleUp;
    default:
        return -1;
    }
}

} // namespace telmir
