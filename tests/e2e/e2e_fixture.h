#pragma once
#include "support/peer.h"
#include "store_reading.h"
#include "support/test_support.h"
#include "transport/udp_base.h"

#include <QFileInfo>

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Peers on loopback addresses of their own, one private core port for all of them and a
// private home each. Every test uses addresses no other test uses, so tests may run side by
// side (one copy per address is allowed).
class EndToEnd : public ::testing::Test {
protected:
    QTemporaryDir homes;
    quint16 port = testsupport::FreeUdpPort();
    std::vector<std::unique_ptr<Peer>> peers;

    Peer& AddPeer(const QString& address)
    {
        const QString home = homes.path() + "/" + address;
        peers.push_back(std::make_unique<Peer>(address, port, home));
        return *peers.back();
    }

    // Starts the peer and waits until it has announced itself.
    static void Launch(Peer& peer)
    {
        ASSERT_TRUE(peer.Start());
        ASSERT_GE(peer.WaitForOutput("Type /help"), 0) << peer.Output().toStdString();
    }

    // Starts both peers and lets the first sweep until the second holds it as a contact.
    // Callers wrap it in ASSERT_NO_FATAL_FAILURE.
    static void Meet(Peer& sweeper, Peer& other)
    {
        ASSERT_NO_FATAL_FAILURE(Launch(sweeper));
        ASSERT_NO_FATAL_FAILURE(Launch(other));
        sweeper.Send("/sweep");
        ASSERT_TRUE(WaitForContacts(other, [&](const QList<TContactRecord>& records) {
            return HasContactWithStatus(records, sweeper.Sign(), StatusOnline);
        })) << other.Output().toStdString();
    }

    static bool WaitForContacts(Peer& peer, const std::function<bool(const QList<TContactRecord>&)>& condition)
    {
        return testsupport::WaitFor([&] { return condition(ReadContacts(peer.UserFolder())); },
                                    std::chrono::seconds(30));
    }
    static bool WaitForMessages(Peer& peer, const std::function<bool(const QList<TChatRecord>&)>& condition)
    {
        return testsupport::WaitFor([&] { return condition(ReadMessages(peer.UserFolder())); },
                                    std::chrono::seconds(30));
    }
};
