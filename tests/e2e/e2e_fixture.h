#pragma once
#include "support/peer.h"
#include "store_reading.h"
#include "support/test_support.h"
#include "transport/udp_endpoint.h"

#include <QFileInfo>

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace telmir {

// Peers on loopback addresses of their own, one private core port for all of them and a
// private home each. Every test uses addresses no other test uses, so tests may run side by
// side (one copy per address is allowed).
class EndToEnd : public ::testing::Test {
protected:
    QTemporaryDir homes;
    quint16 port = testsupport::freeUdpPort();
    std::vector<std::unique_ptr<Peer>> peers;

    Peer& addPeer(const QString& address)
    {
        const QString home = homes.path() + "/" + address;
        peers.push_back(std::make_unique<Peer>(address, port, home));
        return *peers.back();
    }

    // Starts the peer and waits until it has announced itself.
    static void launch(Peer& peer)
    {
        ASSERT_TRUE(peer.start());
        ASSERT_GE(peer.waitForOutput("Type /help"), 0) << peer.output().toStdString();
    }

    // Starts both peers and lets the first sweep until the second holds it as a contact.
    // Callers wrap it in ASSERT_NO_FATAL_FAILURE.
    static void meet(Peer& sweeper, Peer& other)
    {
        ASSERT_NO_FATAL_FAILURE(launch(sweeper));
        ASSERT_NO_FATAL_FAILURE(launch(other));
        sweeper.send("/sweep");
        ASSERT_TRUE(waitForContacts(other, [&](const QList<ContactRecord>& records) {
            return hasContactWithStatus(records, sweeper.signOf(), StatusOnline);
        })) << other.output().toStdString();
    }

    static bool waitForContacts(Peer& peer, const std::function<bool(const QList<ContactRecord>&)>& condition)
    {
        return testsupport::waitFor([&] { return condition(readContacts(peer.userFolder())); },
                                    std::chrono::seconds(30));
    }
    static bool waitForMessages(Peer& peer, const std::function<bool(const QList<HistoryRecord>&)>& condition)
    {
        return testsupport::waitFor([&] { return condition(readMessages(peer.userFolder())); },
                                    std::chrono::seconds(30));
    }
};

} // namespace telmir
