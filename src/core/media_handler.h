#pragma once
#include "core/presence_handler.h"

namespace telmir {

// Audio and video (function 1007): a request from a known contact outside the blacklist goes
// to the engine, which opens the receiving side's session; the answers go to the session of
// the sender's sign.
class MediaHandler : public PresenceHandler {
public:
    using PresenceHandler::PresenceHandler;

protected:
    bool analyzeOperation(int operation, const telmir::MessageRecord& record) override;
};

} // namespace telmir
