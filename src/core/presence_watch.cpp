/*
 * Probes every contact shown present, other than the own one, at a fixed phase of the period,
 * waking one single-shot timer for the earliest due time. Due contacts not heard since their last
 * probe count a miss; at MissedLimit they are dropped and reported through silent, the rest are
 * probed. contactChanged, heard and rescan keep the set in step with the store; stop ends it for
 * good.
 */
#include "presence_watch.h"

#include "store/contact_store.h"

#include <algorithm>
#include <limits>

namespace telmir {

namespace {

QString key(const QString& sign) { return sign.toLower(); }

} // namespace

PresenceWatch::PresenceWatch(ContactStore& users, std::function<QString()> ownSignOf,
                             std::function<void(const QString&)> probe, std::function<void(const QString&)> silent,
                             QObject* parent)
    : QObject(parent), users_(users), ownSign_(std::move(ownSignOf)), probe_(std::move(probe)),
      silent_(std::move(silent))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer); // a coarse one may fire before anything is due
    connect(&timer_, &QTimer::timeout, this, &PresenceWatch::probeDue);
}

void PresenceWatch::setPeriod(std::chrono::milliseconds period)
{
    // The floor keeps the period and its thirtieth, the batch window, above zero; every due time
    // is recomputed for the new period.
    period_ = std::max(period, std::chrono::milliseconds(30));
    const auto now = Clock::now();
    for (auto it = watched_.begin(); it != watched_.end(); ++it)
        it->due = firstDue(it.key(), now);
    schedule();
}

bool PresenceWatch::shownPresent(int status)
{
    return status == StatusOnline || status == StatusAway || status == StatusInvisible;
}

// The moment of the period given to the sign, the first one after `now`.
PresenceWatch::Clock::time_point PresenceWatch::firstDue(const QString& sign, Clock::time_point now) const
{
    const auto period = std::chrono::duration_cast<Clock::duration>(period_);
    // The phase comes from the hash of the lower-case sign, spreading contacts over the period.
    // With a 60 s period, now at 125 s and phase 20 s: 120 + 20 = 140, due then; a phase of 3 s
    // gives 123, already past, so 183.
    const auto phase = Clock::duration(qHash(key(sign), 0) % std::size_t(period.count()));
    Clock::time_point due = now - (now.time_since_epoch() % period) + phase;
    if (due <= now)
        due += period;
    return due;
}

void PresenceWatch::watch(const QString& sign)
{
    if (watched_.contains(key(sign)))
        return;
    // New entries start as heard, so their first probe counts no miss.
    watched_.insert(key(sign), Watched {firstDue(sign, Clock::now()), 0, true});
}

void PresenceWatch::heard(const QString& sign)
{
    if (const auto found = watched_.find(key(sign)); found != watched_.end()) {
        found->heard = true;
        return;
    }
    // A report from an unwatched sign goes to the store check, which may start watching it.
    contactChanged(sign);
}

void PresenceWatch::contactChanged(const QString& sign)
{
    if (stopped_)
        return;
    ContactRecord contact;
    const QString own = ownSign_ ? ownSign_() : QString();
    const bool present = users_.get(sign, contact) && shownPresent(contact.status())
        && contact.userSign().compare(own, Qt::CaseInsensitive) != 0;
    if (present && !watched_.contains(key(sign))) {
        watch(contact.userSign());
        schedule();
    } else if (!present) {
        watched_.remove(key(sign));
    }
}

void PresenceWatch::rescan()
{
    if (stopped_)
        return;
    const QString own = ownSign_ ? ownSign_() : QString();
    QHash<QString, Watched> kept;
    for (const ContactRecord& contact : users_.allRecords()) {
        if (!shownPresent(contact.status()) || contact.userSign().compare(own, Qt::CaseInsensitive) == 0)
            continue;
        const QString k = key(contact.userSign());
        // Entries already watched keep their due time and miss count; new ones get a fresh slot,
        // and contacts no longer shown present drop out.
        kept.insert(k, watched_.value(k, Watched {firstDue(k, Clock::now()), 0, true}));
    }
    watched_ = std::move(kept);
    schedule();
}

void PresenceWatch::stop()
{
    stopped_ = true;
    timer_.stop();
    watched_.clear();
}

int PresenceWatch::missedBy(const QString& sign) const
{
    const auto found = watched_.constFind(key(sign));
    return found == watched_.cend() ? -1 : found->missed;
}

void PresenceWatch::probeDue()
{
    const auto now = Clock::now();
    QStringList probed, silent;
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        // Being heard since the last probe resets the count; otherwise it grows by one.
        it->missed = it->heard ? 0 : it->missed + 1;
        if (it->missed >= MissedLimit) {
            silent.append(it.key());
            it = watched_.erase(it);
            continue;
        }
        it->heard = false;
        // Never sooner than a period after this probe, however late the wake was.
        it->due = now + std::chrono::duration_cast<Clock::duration>(period_);
        probed.append(it.key());
        ++it;
    }
    schedule();
    // Callbacks run only after the map is updated and the timer set, so a callback that changes
    // the watch list does not disturb the loop.
    for (const QString& sign : std::as_const(probed))
        if (probe_)
            probe_(sign);
    for (const QString& sign : std::as_const(silent))
        if (silent_)
            silent_(sign);
}

void PresenceWatch::schedule()
{
    if (stopped_ || watched_.isEmpty()) {
        timer_.stop();
        return;
    }
    Clock::time_point next = Clock::time_point::max();
    for (const Watched& watched : std::as_const(watched_))
        next = std::min(next, watched.due);
    const auto now = Clock::now();
    // One wake per batch window at most: probes falling due meanwhile go out together.
    const auto window = std::chrono::duration_cast<Clock::duration>(period_) / 30;
    // With a 60 s period the window is 2 s, so an earliest due time 0.5 s away still waits 2 s.
    const auto wait = std::max(next - now, window);
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    if (timer_.isActive() && timer_.remainingTime() >= 0 && timer_.remainingTime() <= milliseconds)
        return; // an earlier wake is set already
    // The wait is capped at the largest int that QTimer takes.
    timer_.start(int(std::min<long long>(milliseconds, std::numeric_limits<int>::max())));
}

} // namespace telmir
