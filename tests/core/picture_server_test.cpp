/*
 * Tests how PictureServer decides which contact may fetch which picture, and when it opens a
 * serving channel. The fixture adds a second contact, gives the own record an avatar and grants
 * the peer the picture named in one sent text. allowed() and serve() are then checked against
 * those grants and against the requester's group.
 */
#include "core/picture_server.h"
#include "protocol_fixture.h"
#include "store/image_cache.h"
#include "store/picture_grants.h"

#include <QTemporaryDir>

namespace telmir {

// A contact may fetch what was sent to it and the user's avatar, nothing else; nobody may
// fetch through a request whose requester is not a contact or is blacklisted.
class PictureServerTest : public ProtocolFixture {
protected:
    // A second contact, the name of the sent picture, the avatar name, and a name that was never
    // granted.
    static inline const QString otherSign = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    static inline const QString sent = QStringLiteral("{0123456789abcdef0123456789abcdef}");
    static inline const QString avatar = QStringLiteral("{fedcba9876543210fedcba9876543210}");
    static inline const QString never = QStringLiteral("{11111111111111111111111111111111}");

    // All members are declared below this constructor but are built before its body runs, so
    // grants is ready to use here.
    PictureServerTest()
    {
        users.add(otherSign);
        users.modify(otherSign, [](ContactRecord& other) {
            other.setGroupName(defaultGroupName);
            other.setLanIp("127.0.0.6");
        });
        users.modify(ownTestSign, [](ContactRecord& own) { own.setPictureId(avatar); });
        // Grants the peer every picture name found in this text, here only sent.
        grants.grantPicturesIn(peerSign, "look at " + sent);
    }

    QTemporaryDir folder;
    ImageCache cache;
    PictureGrants grants;
    PictureServer server {context, cache, grants, folder.path(), "127.0.0.1"};
};

TEST_F(PictureServerTest, OnlyTheContactsAPictureWasSentToMayFetchIt)
{
    struct Case {
        QString sign;
        QString name;
        bool allowed;
    };
    // Signs and names match regardless of letter case. The avatar is open to every contact, while
    // sent is open only to the peer.
    for (const Case& c :
         {Case {peerSign, sent, true}, Case {peerSign.toUpper(), sent.toUpper(), true}, Case {otherSign, sent, false},
          Case {peerSign, never, false}, Case {otherSign, avatar, true}, Case {peerSign, avatar, true}})
        EXPECT_EQ(server.allowed(c.sign, c.name), c.allowed) << c.sign.toStdString() << " " << c.name.toStdString();

    // Refused requests open no serving channel.
    const auto request = [](const QString& sign, const QString& name) {
        return MessageBuilder(Function::Message, Operation::PictureRequest)
            .set(u"UserSign", sign)
            .set(u"ImagePort", 40000)
            .set(u"sFileSign", name)
            .text();
    };
    // First, a contact without a grant asks for sent.
    server.serve(request(otherSign, sent));
    // Then a sign that is no contact.
    server.serve(request(QStringLiteral("cccccccccccccccccccccccccccccccc"), sent));
    users.modify(peerSign, [](ContactRecord& peer) { peer.setGroupName(blacklistGroupName); });
    // Then the granted peer, now blacklisted. None of these three opens a channel.
    server.serve(request(peerSign, sent));
    EXPECT_EQ(server.serverCount(), 0);
    users.modify(peerSign, [](ContactRecord& peer) { peer.setGroupName(defaultGroupName); });
    // With the peer back in the default group, the same request opens one channel.
    server.serve(request(peerSign, sent));
    EXPECT_EQ(server.serverCount(), 1);
}

} // namespace telmir
