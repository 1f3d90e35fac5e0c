/*
 * Applies the away rule one check at a time, remembering in active_ whether the rule itself set
 * the status.
 */
#include "auto_away.h"

#include "store/contact_record.h"

namespace telmir {

std::optional<int> AutoAway::check(bool idle, int ownStatus, int autoStatus)
{
    if (idle) {
        if (ownStatus != StatusOnline || autoStatus == StatusOnline)
            return std::nullopt;
        active_ = true;
        return autoStatus;
    }
    if (!active_)
        return std::nullopt;
    active_ = false;
    return StatusOnline;
}

} // namespace telmir
