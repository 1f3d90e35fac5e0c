#pragma once

namespace telmir {
// Every number that says what a record on the core port is: its "function" picks the
// protocol handler, its "operation" what that handler does. These are the only place the
// numbers are written; everything else names them. Operation numbers are unique across
// functions, so one enumeration holds them all.

enum class Function : int {
    Presence = 1001,
    FriendInfo = 1002, // friend information and the subnet sweep
    Message = 1004,
    FileTransfer = 1006,
    Media = 1007,
    RemoteAssistance = 1008,
    Assist = 1009,
};

enum class Operation : int {
    // Presence
    Online = 20002,
    OnlineAnswer = 20003,
    Offline = 20004,
    StatusChange = 20005,

    // Friend information and the subnet sweep
    InfoRequest = 20011,
    InfoAnswer = 20012,
    Probe = 20032,
    ProbeAnswer = 20033,
    Introduction = 20034,

    // Messages
    InstantMessage = 20021,
    Typing = 20022,
    AutoReply = 20023,
    PictureRequest = 20024,
    NoticeText = 20031,

    // Audio and video
    MediaRequest = 20041,
    MediaAccept = 20042,
    MediaRefuse = 20043,
    MediaCancel = 20044,
    MediaStop = 20045,

    // file transfer
    FileOffer = 20051,
    FileReady = 20052,
    FileAccept = 20053,
    FileRefuse = 20054,
    FileCancel = 20055,
    FileDone = 20056,

    // Remote assistance
    RemoteRequest = 20061,
    RemoteAccept = 20062,
    RemoteRefuse = 20063,
    RemoteCancel = 20064,
    RemoteStop = 20065,

    // Assist
    Assist = 20071,
};

// The number as it travels and as handlers are registered under.
constexpr int number(Function function) { return static_cast<int>(function); }
constexpr int number(Operation operation) { return static_cast<int>(operation); }

} // namespace telmir
