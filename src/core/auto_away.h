#pragma once
#include <optional>

namespace telmir {

// The automatic away rule: idleness moves an online user to the configured status, and the
// first activity afterwards brings back only a user that the rule moved.
class AutoAway {
public:
    // One check. `idle`: the keyboard and mouse have been idle longer than the limit.
    // Returns the status to change to, or nothing.
    std::optional<int> check(bool idle, int ownStatus, int autoStatus);
    bool active() const { return active_; } // the rule's away status is in force

private:
    bool active_ = false;
};

} // namespace telmir
