/*
 * Copies the user-interface thread's globals (own sign, away reply, font and two notice switches)
 * into one handler snapshot.
 */
#include "handler_values.h"

namespace telmir {

HandlerValues HandlerValues::fromSettings()
{
    HandlerValues values;
    values.ownSign = telmir::ownSign;
    values.autoReply = settings.revertmsg;
    values.font = settings.font;
    values.showUpDownHint = settings.showupdownhint;
    values.newMessagePopup = settings.newmsgpopup;
    return values;
}

} // namespace telmir
