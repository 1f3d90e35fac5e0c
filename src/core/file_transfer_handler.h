#pragma once
#include "core/presence_handler.h"

namespace telmir {

// File transfer (function 1006): an offer from a known contact outside the blacklist goes to
// the engine (event 10071, class 2, keyed by the sender's sign); every later message goes to
// the transfer it names by the channel identifier it echoes (class 6).
class FileTransferHandler : public PresenceHandler {
public:
    using PresenceHandler::PresenceHandler;

protected:
    bool analyzeOperation(int operation, const telmir::MessageRecord& record) override;

private:
    void receiveOffer(const telmir::MessageRecord& record);
};

} // namespace telmir
