#pragma once
#include "codec/share.h"

#include <QString>
#include <memory>
#include <mutex>

namespace telmir {

// What protocol handlers read of the user's identity and settings. The analyzer thread must
// never read the user-interface thread's globals while they change, so it reads this: an
// immutable snapshot, replaced whole when the user changes something.
struct HandlerValues {
    QString ownSign;
    QString autoReply;           // the automatic reply while away
    FontFormat font;             // the font of messages sent
    bool showUpDownHint = false; // notices when contacts come and go
    bool newMessagePopup = false;

    // The current values of the globals; user-interface thread.
    static HandlerValues fromSettings();
};

// The snapshot handlers read, behind a lock held only to copy the pointer.
class SharedHandlerValues {
public:
    std::shared_ptr<const HandlerValues> get() const
    {
        std::lock_guard lock(lock_);
        return values_;
    }
    void set(HandlerValues values)
    {
        auto fresh = std::make_shared<const HandlerValues>(std::move(values));
        std::lock_guard lock(lock_);
        values_ = std::move(fresh);
    }
    // Takes the globals' current values (after the user changed a setting).
    void publish() { set(HandlerValues::fromSettings()); }

private:
    mutable std::mutex lock_;
    std::shared_ptr<const HandlerValues> values_ = std::make_shared<const HandlerValues>();
};

} // namespace telmir
