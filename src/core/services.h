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
    Tuser* users = nullptr;
    Tchat* chats = nullptr;
    TImageOle* images = nullptr;
    TEvent* events = nullptr;
    Tudpcore* core = nullptr;
    TFrontEnd* frontEnd = nullptr; // the desktop windows or the console; may be absent
};
extern TServices services;

Tuser& users();
Tchat& chats();
TImageOle& images();
TEvent& events();
Tudpcore& core();
