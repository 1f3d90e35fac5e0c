#pragma once

class Tuser;
class Tchat;
class TEvent;
class TCoreSender;
class TSharedHandlerValues;
class TContactAdmission;

// What a protocol handler works on: the stores, the event bus, the send path, the user's
// values as a snapshot, and the rules for admitting new contacts.
struct TModelContext {
    Tuser& users;
    Tchat& chats;
    TEvent& events;
    TCoreSender& sender;
    TSharedHandlerValues& values;
    TContactAdmission& admission;
};
