#pragma once
#include "core/presence_handler.h"

namespace telmir {

// Remote assistance on the core port: a request opens the assistant's pane through the core
// engine; the answers reach the remote pane of the sender's sign.
class RemoteHandler : public PresenceHandler {
public:
    using PresenceHandler::PresenceHandler;

protected:
    bool analyzeOperation(int operation, const telmir::MessageRecord& record) override;
};

} // namespace telmir
