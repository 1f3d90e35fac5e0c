#pragma once

namespace telmir {

// Event codes of the event bus.
enum EventCode : int {
    evContactChanged = 10001, // a contact's record changed (class 0, or 1 after a local edit)
    evRecentContact = 10002,  // a message arrived: the sender goes into the recent list
    evContactFound = 10003,   // friend information added or refreshed a contact
    evShowMain = 10011,       // system hot key
    evBossKey = 10012,        // boss hot key
    evMessageWaiting = 10013, // a message waits unread for the sender's chat
    evNotice = 10022,         // a notice for the user (online/offline hints, notice texts)
    evContactOnline = 10023,  // a contact that was offline came online (class 2: its alert sound)
    // A contact announced that it is online or away (class 2: its waiting messages leave).
    evContactAnnounced = 10024,
    // A record came from a contact (class 2): it is alive.
    evContactHeard = 10025,
    evChatMessage = 10031,    // a chat message (class 2: to deliver; class 3: to show)
    evTyping = 10032,         // typing notice for the chat window
    evPictureRequest = 10033, // a peer asks for a picture shown in a message
    evPictureExchange = 10034,
    // A picture reached the image cache (class 0; the name in the text): its placeholders show it.
    evPictureArrived = 10035,
    // Messages of a contact (the key) began or stopped waiting in the outbox (class 0); the text
    // is the number just sent, or empty when one began to wait.
    evOutboxChanged = 10036,
    evChatNotice = 10041, // a notice line for the chat window
    evEmoticonChosen = 10051,
    evAssist = 10052,
    evMediaRequest = 10061,
    evMediaAccepted = 10062,
    evMediaRefused = 10063,
    evMediaCancelled = 10064,
    evMediaStopped = 10065,
    evFileOffer = 10071,
    evFileAccepted = 10072,
    evFileReady = 10073,
    evFileRefused = 10074,
    evFileCancelled = 10075,
    evFileOver = 10076,
    evFileNext = 10077,
    evFileProgress = 10078,
    evRemoteRequest = 10081,
    evRemoteAccepted = 10082,
    evRemoteRefused = 10083,
    evRemoteCancelled = 10084,
    evRemoteStopped = 10085,
    evRemoteStopKey = 10086, // the hot key that stops sharing this screen (to every class)
    evClipboardChanged = 20006,
};

} // namespace telmir
