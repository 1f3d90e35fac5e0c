#pragma once
#include <QString>
#include <utility>

namespace telmir {

// The sessions that contacts offered and that wait for the local user's answer (a file offer,
// a request for remote assistance or for video). A few may wait per contact and a few dozen in
// all, so that a flood of offers cannot use up the program; what comes beyond is refused.
// User-interface thread only.
class WaitingOffers {
public:
    static constexpr int PerContact = 3;
    static constexpr int InAll = 24;
    // A waiting session expires when neither its user nor its partner moved it on this long.
    static constexpr int ExpiryMs = 60000;

    // One waiting offer, counted from take() until it is released or destroyed.
    class Ticket {
    public:
        Ticket() = default;
        ~Ticket() { release(); }
        Ticket(Ticket&& other) noexcept : sign_(std::exchange(other.sign_, QString())) { }
        Ticket& operator=(Ticket&& other) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        void release();
        explicit operator bool() const { return !sign_.isEmpty(); }

    private:
        friend class WaitingOffers;
        explicit Ticket(const QString& sign) : sign_(sign) { }
        QString sign_;
    };

    // Whether one more offer of `sign` may wait; empty when it may, else why not (for the log).
    static QString refusal(const QString& sign);
    // Counts an offer of `sign` as waiting; an empty ticket when the limits refuse it.
    static Ticket take(const QString& sign);
    static int waiting();
    static int waiting(const QString& sign);
};

} // namespace telmir
