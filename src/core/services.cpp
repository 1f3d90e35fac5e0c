#include "services.h"

#include <cassert>

TServices Services;

Tuser& Users()
{
    assert(Services.Users);
    return *Services.Users;
}

Tchat& Chats()
{
    assert(Services.Chats);
    return *Services.Chats;
}

TImageOle& Images()
{
    assert(Services.Images);
    return *Services.Images;
}

TEvent& Events()
{
    assert(Services.Events);
    return *Services.Events;
}

Tudpcore& Core()
{
    assert(Services.Core);
    return *Services.Core;
}
