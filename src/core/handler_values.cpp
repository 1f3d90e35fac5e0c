#include "handler_values.h"

THandlerValues THandlerValues::FromSettings()
{
    THandlerValues values;
    values.OwnSign = ::OwnSign;
    values.AutoReply = Settings.revertmsg;
    values.Font = Settings.Font;
    values.ShowUpDownHint = Settings.showupdownhint;
    values.NewMessagePopup = Settings.newmsgpopup;
    return values;
}
