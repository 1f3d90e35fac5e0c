/*
 * Checks the table-driven translations between virtual key numbers, X keysyms and Qt keys, and
 * between mouse event flags with wheel deltas and X button press and release actions, in both
 * directions where they exist.
 */
#include "remote/input_mapping.h"
#include "remote/remote_records.h"

#include <Qt>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace telmir {

TEST(InputMapping, VirtualKeysMapToKeysymsAndQtKeysAndBack)
{
    struct Case {
        int virtualKey;
        std::uint32_t keysym;
        int qtKey;
    };
    const Case cases[] = {
        {'A', XK_a, Qt::Key_A},
        {'Z', XK_z, Qt::Key_Z},
        {'0', XK_0, Qt::Key_0},
        {0x0D, XK_Return, Qt::Key_Return},
        {0x08, XK_BackSpace, Qt::Key_Backspace},
        {0x10, XK_Shift_L, Qt::Key_Shift},
        {0x11, XK_Control_L, Qt::Key_Control},
        {0x12, XK_Alt_L, Qt::Key_Alt},
        {0x1B, XK_Escape, Qt::Key_Escape},
        {0x20, XK_space, Qt::Key_Space},
        {0x25, XK_Left, Qt::Key_Left},
        {0x28, XK_Down, Qt::Key_Down},
        {0x2E, XK_Delete, Qt::Key_Delete},
        {0x70, XK_F1, Qt::Key_F1},
        {0x7B, XK_F12, Qt::Key_F12},
        {0x60, XK_KP_0, 0},
        {0xBA, XK_semicolon, Qt::Key_Semicolon},
        {0xDE, XK_apostrophe, Qt::Key_Apostrophe},
        {0xC0, XK_grave, Qt::Key_QuoteLeft},
    };
    // Every row must round-trip between virtual key and keysym. The Qt direction is skipped for
    // the keypad zero, which carries 0 as its Qt key.
    for (const Case& c : cases) {
        EXPECT_EQ(keysymForVirtualKey(c.virtualKey), c.keysym) << c.virtualKey;
        EXPECT_EQ(virtualKeyForKeysym(c.keysym), c.virtualKey) << c.virtualKey;
        if (c.qtKey != 0) {
            EXPECT_EQ(virtualKeyForQtKey(c.qtKey), c.virtualKey) << c.virtualKey;
        }
    }
    // Left and right modifiers inject as themselves; X reports either as the generic code.
    EXPECT_EQ(keysymForVirtualKey(0xA1), XK_Shift_R);
    // The right shift keysym also reads back as 0xA1. An upper-case letter keysym gives the
    // letter's key, and unknown numbers or Qt keys give 0.
    EXPECT_EQ(virtualKeyForKeysym(XK_Shift_R), 0xA1);
    EXPECT_EQ(virtualKeyForKeysym(XK_A), 'A') << "a shifted letter is still the letter's key";
    EXPECT_EQ(keysymForVirtualKey(0xFF), 0u);
    EXPECT_EQ(virtualKeyForQtKey(Qt::Key_Exclam), 0);
}

TEST(InputMapping, MouseFlagsMapToButtonsAndBack)
{
    struct Case {
        int flags;
        int wheel;
        std::vector<ButtonAction> actions;
    };
    // Buttons use X numbering: 1 left, 2 middle, 3 right, 4 for positive and 5 for negative wheel
    // deltas. Each wheel step is a press followed by a release. One notch is 120, so -240 gives
    // two clicks of button 5, while 30, less than a notch, still gives one.
    const Case cases[] = {
        {MouseMove, 0, {}},
        {MouseLeftDown, 0, {{1, true}}},
        {MouseLeftUp, 0, {{1, false}}},
        {MouseRightDown, 0, {{3, true}}},
        {MouseRightUp, 0, {{3, false}}},
        {MouseMiddleDown, 0, {{2, true}}},
        {MouseMiddleUp, 0, {{2, false}}},
        {MouseWheel, 120, {{4, true}, {4, false}}},
        {MouseWheel, -240, {{5, true}, {5, false}, {5, true}, {5, false}}},
        {MouseWheel, 30, {{4, true}, {4, false}}},
        {MouseWheel, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buttonActionsForMouseFlags(c.flags, c.wheel), c.actions) << c.flags << " " << c.wheel;
    // A delta of -2000000000 would be about 16.7 million notches; the result is capped at 40
    // actions, that is 20 clicks.
    EXPECT_EQ(buttonActionsForMouseFlags(MouseWheel, -2000000000).size(), 40u) << "a hostile delta is bounded";

    struct Back {
        Qt::MouseButton button;
        int press;
        int release;
    };
    for (const Back& b :
         {Back {Qt::LeftButton, MouseLeftDown, MouseLeftUp}, Back {Qt::RightButton, MouseRightDown, MouseRightUp},
          Back {Qt::MiddleButton, MouseMiddleDown, MouseMiddleUp}}) {
        EXPECT_EQ(mouseFlagForQtButton(b.button, true), b.press);
        EXPECT_EQ(mouseFlagForQtButton(b.button, false), b.release);
    }
    // A Qt button without a matching flag gives -1.
    EXPECT_EQ(mouseFlagForQtButton(Qt::BackButton, true), -1);
}

} // namespace telmir
