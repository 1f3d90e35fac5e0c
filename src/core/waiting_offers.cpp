/*
 * Keeps the per-contact and overall counts of waiting offers in one function-local static. take()
 * raises both counts, and each Ticket lowers them once, on release, move-assignment or
 * destruction. refusal() checks both limits before take() counts anything.
 */
#include "waiting_offers.h"

#include <map>

namespace telmir {

namespace {

// The user-interface thread's alone.
struct Counts {
    std::map<QString, int> perContact; // sign in lower case -> offers waiting
    int total = 0;
};

Counts& counts()
{
    static Counts waiting;
    return waiting;
}

} // namespace

WaitingOffers::Ticket& WaitingOffers::Ticket::operator=(Ticket&& other) noexcept
{
    if (this != &other) {
        release();
        sign_ = std::exchange(other.sign_, QString());
    }
    return *this;
}

void WaitingOffers::Ticket::release()
{
    if (sign_.isEmpty())
        return;
    Counts& all = counts();
    const auto found = all.perContact.find(sign_);
    // A contact's entry is erased when its count reaches zero, so waiting(sign) falls back to 0
    // and the map holds only contacts with offers still waiting.
    if (found != all.perContact.end() && --found->second <= 0)
        all.perContact.erase(found);
    --all.total;
    sign_.clear();
}

QString WaitingOffers::refusal(const QString& sign)
{
    if (waiting(sign) >= PerContact)
        return QStringLiteral("%1 offers of this contact wait already").arg(PerContact);
    if (counts().total >= InAll)
        return QStringLiteral("%1 offers wait already").arg(InAll);
    return {};
}

WaitingOffers::Ticket WaitingOffers::take(const QString& sign)
{
    if (sign.isEmpty() || !refusal(sign).isEmpty())
        return {};
    // Keys are lower case, so signs that differ only in case share one limit; the ticket keeps
    // this key, so release finds the same entry.
    const QString key = sign.toLower();
    ++counts().perContact[key];
    ++counts().total;
    return Ticket(key);
}

int WaitingOffers::waiting() { return counts().total; }

int WaitingOffers::waiting(const QString& sign)
{
    const auto found = counts().perContact.find(sign.toLower());
    return found == counts().perContact.end() ? 0 : found->second;
}

} // namespace telmir
