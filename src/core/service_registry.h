#pragma once

namespace telmir {

class ContactStore;
class HistoryStore;
class ImageCache;
class EventBus;
class CoreEngine;
class FrontEnd;

// The process-wide services. The core engine fills these while it runs; tests may point
// them at their own instances. Every accessor expects its service to exist.
struct ServiceRegistry {
    ContactStore* users = nullptr;
    HistoryStore* chats = nullptr;
    ImageCache* images = nullptr;
    EventBus* events = nullptr;
    CoreEngine* core = nullptr;
    FrontEnd* frontEnd = nullptr; // the desktop windows or the console; may be absent
};
extern ServiceRegistry services;

ContactStore& users();
HistoryStore& chats();
ImageCache& images();
EventBus& events();
CoreEngine& core();

} // namespace telmir
