#pragma once
#include <QHash>
#include <QString>
#include <chrono>
#include <cstddef>
#include <mutex>

namespace telmir {

// Decides whether an unknown peer may become a contact. Anyone can send friend information,
// so a new contact is admitted only when we asked for it: a probe answer from a subnet we
// swept lately, an introduction from an address whose probe we answered lately. Even then
// new contacts come at a bounded rate and the store has a bounded size, and every refusal is
// logged (at most once every few seconds, so a flood cannot fill the log). Any thread.
class ContactAdmission {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto Memory = std::chrono::seconds(120);
    static constexpr std::size_t MaxContacts = 5000;
    static constexpr double NewContactsPerSecond = 200.0;
    static constexpr double NewContactBurst = 500.0;
    static constexpr double ProbeAnswersPerSecond = 50.0;
    static constexpr double ProbeAnswerBurst = 100.0;
    // Addresses remembered at most; a flood of probes cannot grow the memory without end.
    static constexpr int MaxRemembered = 8192;

    // The sweep probed every host of this prefix ("192.168.1").
    void subnetSwept(const QString& prefix);
    bool probeAnswerSolicited(const QString& address) const;

    // A probe from this address may be answered now (bounded rate); remembers the address.
    bool answerProbe(const QString& address);
    bool introductionSolicited(const QString& address) const;

    // A new contact may be added to a store that holds `storeCount` records now.
    bool admitNewContact(std::size_t storeCount, const QString& address);

    // Logs a refusal for another reason, under the same limit on notices.
    void refused(const QString& why);

    // For tests: what "now" is.
    void setClock(Clock::time_point (*now)()) { now_ = now; }

private:
    struct Bucket {
        double tokens;
        Clock::time_point filled {};
        bool take(Clock::time_point now, double rate, double burst);
    };
    void refuse(const QString& why, Clock::time_point now);
    static void forget(QHash<QString, Clock::time_point>& memory, Clock::time_point now);
    bool remembered(const QHash<QString, Clock::time_point>& memory, const QString& key) const;

    mutable std::mutex lock_;
    QHash<QString, Clock::time_point> swept_;    // prefix -> when
    QHash<QString, Clock::time_point> answered_; // address -> when its probe was answered
    Bucket contactTokens_ {NewContactBurst};
    Bucket probeTokens_ {ProbeAnswerBurst};
    Clock::time_point lastRefusalLog_ {};
    std::size_t refusedSinceLog_ = 0;
    Clock::time_point (*now_)() = &Clock::now;
};

} // namespace telmir
