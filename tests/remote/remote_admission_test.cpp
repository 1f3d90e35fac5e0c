/*
 * Checks how a contact's request for assistance and its offer of assistance are judged. The inputs
 * are the contact list, one's own sign, whether sharing already runs and whether a display exists;
 * the test also checks the notice text each verdict carries.
 */
#include "remote/remote_admission.h"

#include "store/contact_store.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace telmir {

TEST(RemoteAdmission, OneSharedScreenOnlineContactsAndADisplayAreNeeded)
{
    const QString own = QStringLiteral("00000000000000000000000000000001");
    const QString online = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    const QString offline = QStringLiteral("cccccccccccccccccccccccccccccccc");
    ContactStore users;
    // All three signs are stored, and only the offline one is marked StatusOffline. The stranger
    // is never added.
    for (const QString& sign : {own, online, offline}) {
        users.add(sign);
        users.modify(sign, [&](ContactRecord& c) { c.setStatus(sign == offline ? StatusOffline : StatusOnline); });
    }
    struct Case {
        QString sign;
        bool sharing;
        bool screen;
        RemoteVerdict request;
        RemoteVerdict offer;
    };
    const QString stranger = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    // Signs match regardless of case. Running sharing yields Busy before the peer's status is
    // looked at, so an offline contact is Busy too. Own, unknown and empty signs are Ignore for
    // both judgements.
    const Case cases[] = {
        {online, false, true, RemoteVerdict::Start, RemoteVerdict::Start},
        {online.toUpper(), false, true, RemoteVerdict::Start, RemoteVerdict::Start},
        {online, true, true, RemoteVerdict::Busy, RemoteVerdict::Busy},
        {online, false, false, RemoteVerdict::NoScreen, RemoteVerdict::Start}, // viewing needs no screen
        {offline, false, true, RemoteVerdict::Offline, RemoteVerdict::Start},
        {offline, true, true, RemoteVerdict::Busy, RemoteVerdict::Busy},
        {own, false, true, RemoteVerdict::Ignore, RemoteVerdict::Ignore},
        {stranger, false, true, RemoteVerdict::Ignore, RemoteVerdict::Ignore},
        {QString(), false, true, RemoteVerdict::Ignore, RemoteVerdict::Ignore},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judgeAssistanceRequest(users, own, c.sign, c.sharing, c.screen), c.request) << c.sign.toStdString();
        EXPECT_EQ(judgeAssistanceOffer(users, own, c.sign, c.sharing), c.offer) << c.sign.toStdString();
    }
    // The Busy text depends on the flag: with false it starts with a space, with true it ends with
    // an exclamation mark. Start has no text.
    EXPECT_EQ(remoteVerdictNotice(RemoteVerdict::Busy, false), " 远程协助正在使用中");
    EXPECT_EQ(remoteVerdictNotice(RemoteVerdict::Busy, true), "远程协助正在使用中!");
    EXPECT_EQ(remoteVerdictNotice(RemoteVerdict::Offline, false), " 对方已经下线远程协助无法回应");
    EXPECT_FALSE(remoteVerdictNotice(RemoteVerdict::NoScreen, false).isEmpty());
    EXPECT_TRUE(remoteVerdictNotice(RemoteVerdict::Start, false).isEmpty());
}

} // namespace telmir
