#pragma once

class Tuser;
class Tchat;
class TEvent;
class TCoreSender;

// What a protocol handler works on: the stores, the event bus and the send path.
struct TModelContext {
    Tuser& Users;
    Tchat& Chats;
    TEvent& Events;
    TCoreSender& Sender;
};
