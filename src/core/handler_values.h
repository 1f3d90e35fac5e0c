#pragma once
#include "codec/share.h"

#include <QString>
#include <memory>
#include <mutex>

// What protocol handlers read of the user's identity and settings. The analyzer thread must
// never read the user-interface thread's globals while they change, so it reads this: an
// immutable snapshot, replaced whole when the user changes something.
struct THandlerValues {
    QString ownSign;
    QString AutoReply;           // the automatic reply while away
    TFontFormat font;            // the font of messages sent
    bool showUpDownHint = false; // notices when contacts come and go
    bool newMessagePopup = false;

    // The current values of the globals; user-interface thread.
    static THandlerValues fromSettings();
};

// The snapshot handlers read, behind a lock held only to copy the pointer.
class TSharedHandlerValues {
public:
    std::shared_ptr<const THandlerValues> get() const
    {
        std::lock_guard lock(lock_);
        return values_;
    }
    void set(THandlerValues values)
    {
        auto fresh = std::make_shared<const THandlerValues>(std::move(values));
        std::lock_guard lock(lock_);
        values_ = std::move(fresh);
    }
    // Takes the globals' current values (after the user changed a setting).
    void publish() { set(THandlerValues::fromSettings()); }

private:
    mutable std::mutex lock_;
    std::shared_ptr<const THandlerValues> values_ = std::make_shared<const THandlerValues>();
};
