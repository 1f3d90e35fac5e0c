#pragma once

class Tuser;
class Tchat;
class TImageOle;
class TEvent;
class Tudpcore;
class TFrontEnd;

// The process-wide services. The core engine fills these while it runs; tests may point
// them at their own instances. Every accessor expects its service to exist.
struct TServices {
    Tuser* Users = nullptr;
    Tchat* Chats = nullptr;
    TImageOle* Images = nullptr;
    TEvent* Events = nullptr;
    Tudpcore* Core = nullptr;
    TFrontEnd* FrontEnd = nullptr; // the desktop windows or the console; may be absent
};
extern TServices Services;

Tuser& Users();
Tchat& Chats();
TImageOle& Images();
TEvent& Events();
Tudpcore& Core();
