#include "handler_values.h"

THandlerValues THandlerValues::fromSettings()
{
    THandlerValues values;
    values.ownSign = ::ownSign;
    values.AutoReply = settings.revertmsg;
    values.font = settings.font;
    values.showUpDownHint = settings.showupdownhint;
    values.newMessagePopup = settings.newmsgpopup;
    return values;
}
