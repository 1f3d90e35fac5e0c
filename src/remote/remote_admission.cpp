/*
 * Decides whether a remote-assistance request or offer may go ahead and picks the chat notice for
 * the verdict. Both judges first drop an empty sign, the own sign compared without case, and any
 * sign the contact store does not return, giving Ignore.
 */
#include "remote_admission.h"

#include "store/contact_store.h"

namespace telmir {

namespace {

bool knownContact(const ContactStore& users, const QString& localSign, const QString& sign, ContactRecord& contact)
{
    if (sign.isEmpty() || sign.compare(localSign, Qt::CaseInsensitive) == 0)
        return false;
    return users.get(sign, contact);
}

} // namespace

RemoteVerdict judgeAssistanceRequest(const ContactStore& users, const QString& localSign, const QString& sign,
                                     bool sharingActive, bool screenAvailable)
{
    ContactRecord contact;
    if (!knownContact(users, localSign, sign, contact))
        return RemoteVerdict::Ignore;
    // Checks run in a fixed order, so a shared screen is reported as Busy even when the contact is
    // also offline or there is no screen.
    if (sharingActive)
        return RemoteVerdict::Busy;
    if (contact.status() == StatusOffline)
        return RemoteVerdict::Offline;
    if (!screenAvailable)
        return RemoteVerdict::NoScreen;
    return RemoteVerdict::Start;
}

RemoteVerdict judgeAssistanceOffer(const ContactStore& users, const QString& localSign, const QString& sign,
                                   bool sharingActive)
{
    ContactRecord contact;
    if (!knownContact(users, localSign, sign, contact))
        return RemoteVerdict::Ignore;
    // Offers skip the status and screen checks, so only Ignore, Busy or Start come back.
    return sharingActive ? RemoteVerdict::Busy : RemoteVerdict::Start;
}

QString remoteVerdictNotice(RemoteVerdict verdict, bool offer)
{
    switch (verdict) {
    case RemoteVerdict::Busy:
        return offer ? QStringLiteral("远程协助正在使用中!") : QStringLiteral(" 远程协助正在使用中");
    case RemoteVerdict::Offline:
        return QStringLiteral(" 对方已经下线远程协助无法回应");
    case RemoteVerdict::NoScreen:
        return QStringLiteral("这台电脑没有可共享的 X11 桌面，无法请求远程协助。");
    default:
        return {};
    }
}

} // namespace telmir
