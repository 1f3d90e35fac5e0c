/*
 * Defines the single registry and accessors that return its services by reference. Each assert
 * stops a build without NDEBUG when the service was never set.
 */
#include "service_registry.h"

#include <cassert>

namespace telmir {

ServiceRegistry services;

ContactStore& users()
{
    assert(services.users);
    return *services.users;
}

HistoryStore& chats()
{
    assert(services.chats);
    return *services.chats;
}

ImageCache& images()
{
    assert(services.images);
    return *services.images;
}

EventBus& events()
{
    assert(services.events);
    return *services.events;
}

CoreEngine& core()
{
    assert(services.core);
    return *services.core;
}

} // namespace telmir
