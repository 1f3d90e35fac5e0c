/*
 * Makes the admission checks under one mutex. Two token buckets bound the rate of new contacts and
 * of probe answers. Two timestamped maps remember swept prefixes and answered addresses for
 * Memory. Refusals share one throttled log notice, which counts the refusals suppressed in
 * between.
 */
#include "contact_admission.h"

#include "codec/share.h"

namespace telmir {

namespace {

constexpr auto RefusalLogInterval = std::chrono::seconds(5);

} // namespace

bool ContactAdmission::Bucket::take(Clock::time_point now, double rate, double burst)
{
    // An unset fill time means the first call, so the initial burst stays. Otherwise tokens refill
    // at rate per second up to burst; at 50 per second, 0.02 s adds one token.
    if (filled != Clock::time_point {}) {
        const double seconds = std::chrono::duration<double>(now - filled).count();
        tokens = std::min(burst, tokens + seconds * rate);
    }
    filled = now;
    if (tokens < 1.0)
        return false;
    tokens -= 1.0;
    return true;
}

void ContactAdmission::forget(QHash<QString, Clock::time_point>& memory, Clock::time_point now)
{
    // Old entries are purged only once the map holds MaxRemembered. Below that, stale entries
    // stay, but remembered ignores them by age.
    if (memory.size() < MaxRemembered)
        return;
    for (auto it = memory.begin(); it != memory.end();)
        it = now - it.value() > Memory ? memory.erase(it) : std::next(it);
}

bool ContactAdmission::remembered(const QHash<QString, Clock::time_point>& memory, const QString& key) const
{
    const auto found = memory.constFind(key);
    return found != memory.constEnd() && now_() - found.value() <= Memory;
}

void ContactAdmission::subnetSwept(const QString& prefix)
{
    std::lock_guard lock(lock_);
    const auto now = now_();
    forget(swept_, now);
    swept_.insert(prefix, now);
}

bool ContactAdmission::probeAnswerSolicited(const QString& address) const
{
    std::lock_guard lock(lock_);
    return remembered(swept_, subnetPrefix(address));
}

bool ContactAdmission::answerProbe(const QString& address)
{
    std::lock_guard lock(lock_);
    const auto now = now_();
    if (!probeTokens_.take(now, ProbeAnswersPerSecond, ProbeAnswerBurst)) {
        refuse(QStringLiteral("too many probes; %1 not answered").arg(address), now);
        return false;
    }
    forget(answered_, now);
    // A full map of entries younger than Memory takes no new address but still refreshes a known
    // one. The probe is answered either way.
    if (answered_.size() < MaxRemembered || answered_.contains(address))
        answered_.insert(address, now);
    return true;
}

bool ContactAdmission::introductionSolicited(const QString& address) const
{
    std::lock_guard lock(lock_);
    return remembered(answered_, address);
}

bool ContactAdmission::admitNewContact(std::size_t storeCount, const QString& address)
{
    std::lock_guard lock(lock_);
    const auto now = now_();
    // The size limit is checked before a token is taken, so a full store does not drain the
    // bucket.
    if (storeCount >= MaxContacts) {
        refuse(QStringLiteral("the contact list is full (%1 contacts); %2 not added").arg(storeCount).arg(address),
               now);
        return false;
    }
    if (!contactTokens_.take(now, NewContactsPerSecond, NewContactBurst)) {
        refuse(QStringLiteral("too many new contacts at once; %1 not added").arg(address), now);
        return false;
    }
    return true;
}

void ContactAdmission::refuse(const QString& why, Clock::time_point now)
{
    ++refusedSinceLog_;
    // Within RefusalLogInterval of the last notice, a refusal is only counted. The third refusal,
    // once logged, reads "(3 refused since the last notice)".
    if (lastRefusalLog_ != Clock::time_point {} && now - lastRefusalLog_ < RefusalLogInterval)
        return;
    writeLog(refusedSinceLog_ > 1
                 ? QStringLiteral("%1 (%2 refused since the last notice)").arg(why).arg(refusedSinceLog_)
                 : why);
    lastRefusalLog_ = now;
    refusedSinceLog_ = 0;
}

void ContactAdmission::refused(const QString& why)
{
    std::lock_guard lock(lock_);
    refuse(why, now_());
}

} // namespace telmir
