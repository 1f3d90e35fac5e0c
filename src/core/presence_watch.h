#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

namespace telmir {

class ContactStore;

// Finds contacts shown online whose program stopped without saying so. Each contact shown
// online, away or invisible is probed with a record every peer answers (an information
// request) once a period, at a moment of the period fixed by its sign, so the probes of many
// contacts spread over the period. Any record from the contact counts as an answer; one that
// answered nothing to MissedLimit probes in a row is given up (shown offline by the owner).
//
// The watch wakes only when a probe is due, and gathers the probes due within a batch window
// into one wake, so however many contacts it watches it wakes at most once per window and not
// at all while nobody is shown online. User-interface thread.
class PresenceWatch : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds DefaultPeriod = std::chrono::minutes(1);
    static constexpr int MissedLimit = 3;
    // A contact that stopped is shown offline within five minutes.
    static_assert(DefaultPeriod * (MissedLimit + 1) <= std::chrono::minutes(5));

    // `probe` sends the probe to the contact, `silent` takes a contact that stopped answering
    // offline; `ownSignOf` names the own record, which is never probed.
    PresenceWatch(ContactStore& users, std::function<QString()> ownSignOf, std::function<void(const QString&)> probe,
                  std::function<void(const QString&)> silent, QObject* parent = nullptr);

    // The period must stay DefaultPeriod for users; tests shorten it. The batch window is a
    // thirtieth of the period.
    void setPeriod(std::chrono::milliseconds period);
    std::chrono::milliseconds period() const { return period_; }

    // A record came from the contact.
    void heard(const QString& sign);
    // The contact's record changed: it may have come online (watched from now on) or gone
    // offline (no longer).
    void contactChanged(const QString& sign);
    // Looks at every contact again (start-up, after loading the store).
    void rescan();
    void stop();

    int watchedCount() const { return int(watched_.size()); }
    int missedBy(const QString& sign) const;
    bool wakeSet() const { return timer_.isActive(); }

private:
    struct Watched {
        Clock::time_point due;
        int missed = 0;
        bool heard = true; // since the last probe; coming online counts
    };
    static bool shownPresent(int status);
    void watch(const QString& sign);
    Clock::time_point firstDue(const QString& sign, Clock::time_point now) const;
    void probeDue();
    void schedule();

    ContactStore& users_;
    std::function<QString()> ownSign_;
    std::function<void(const QString&)> probe_;
    std::function<void(const QString&)> silent_;
    std::chrono::milliseconds period_ = DefaultPeriod;
    QHash<QString, Watched> watched_; // by lower-case sign
    QTimer timer_;
    bool stopped_ = false;
};

} // namespace telmir
