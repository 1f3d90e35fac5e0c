#pragma once

namespace telmir {

class ContactStore;
class HistoryStore;
class EventBus;
class CoreSender;
class SharedHandlerValues;
class ContactAdmission;

// What a protocol handler works on: the stores, the event bus, the send path, the user's
// values as a snapshot, and the rules for admitting new contacts.
struct HandlerContext {
    ContactStore& users;
    HistoryStore& chats;
    EventBus& events;
    CoreSender& sender;
    SharedHandlerValues& values;
    ContactAdmission& admission;
};

} // namespace telmir
