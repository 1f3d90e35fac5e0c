/*
 * The same registry and checked accessors for the T-prefixed classes; the asserts apply only in
 * builds without NDEBUG.
 */
#include "services.h"

#include <cassert>

TServices services;

Tuser& users()
{
    assert(services.users);
    return *services.users;
}

Tchat& chats()
{
    assert(services.chats);
    return *services.chats;
}

TImageOle& images()
{
    assert(services.images);
    return *services.images;
}

TEvent& events()
{
    assert(services.events);
    return *services.events;
}

Tudpcore& core()
{
    assert(services.core);
    return *services.core;
}
