#pragma once
#include "core/presence_handler.h"

#include <optional>

namespace telmir {

class CoreSender;

// The numbers of a file offer, read strictly.
struct FileOfferFields {
    qint64 totalSize = 0; // 0 .. MaxOfferBytes
    qint64 fileCount = 0; // 1 .. MaxOfferFiles
    QString list;         // the one file's name, or "*" for several

    static constexpr qint64 MaxOfferBytes = qint64(1) << 53;
    static constexpr qint64 MaxOfferFiles = 0x7FFFFFFF;
};

// Nothing when the offer cannot be true: a size that is no whole number of bytes up to 2^53, a
// count below one or too large, or a count that does not fit the name list. `reason` says why.
std::optional<FileOfferFields> readFileOffer(const telmir::MessageRecord& offer, QString* reason = nullptr);

// Answers an offer with FileRefuse and notes why in the log.
void refuseFileOffer(CoreSender& sender, const QString& localSign, const telmir::MessageRecord& offer,
                     const QString& reason);

// File transfer (function 1006): an offer from a known contact outside the blacklist goes to
// the engine (event 10071, class 2, keyed by the sender's sign); every later message goes to
// the transfer it names by the channel identifier it echoes (class 6). An offer whose fields
// cannot be true is refused here.
class FileTransferHandler : public PresenceHandler {
public:
    using PresenceHandler::PresenceHandler;

protected:
    bool analyzeOperation(int operation, const telmir::MessageRecord& record) override;

private:
    void receiveOffer(const telmir::MessageRecord& record);
};

} // namespace telmir
