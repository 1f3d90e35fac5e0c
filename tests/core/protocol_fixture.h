/*
 * Sets up one protocol handler for testing without a network. It provides a contact store holding
 * the own record and one peer, a history store, and an event bus whose deliveries are collected
 * into `posted`. It also provides a sender that records outgoing records instead of sending them.
 * All of these reach the handler through one HandlerContext. Tests build input with Message, run
 * the handler, then call postedSoFar to flush the bus. The destructor puts back the global
 * settings and own sign that the constructor changed.
 */
#pragma once
#include "codec/message_record.h"
#include "codec/share.h"
#include "codec/xml_record.h"
#include "core/core_sender.h"
#include "core/contact_admission.h"
#include "core/event_bus.h"
#include "core/handler_values.h"
#include "core/handler_context.h"
#include "store/history_store.h"
#include "store/contact_store.h"

#include <gtest/gtest.h>
#include <vector>

namespace telmir {

// Stores, a bus and a recording send path for one protocol handler, with the own record and
// one known contact ("peer") in the contact store.
class RecordingSender : public CoreSender {
public:
    struct Sent {
        QString record;
        QString address; // for sendToContact: the contact's stored address
        QString sign;    // empty for sendToAddress
    };
    std::vector<Sent> sent;
    ContactStore* users = nullptr;

    void sendToAddress(const QString& record, const QString& address) override
    {
        sent.push_back({record, address, {}});
    }
    // Looks the sign up in the contact store and records the send only when the contact exists, so
    // a send to an unknown sign leaves `sent` unchanged; `users` must be set before the first
    // call.
    void sendToContact(const QString& record, const QString& sign) override
    {
        ContactRecord contact;
        if (users->get(sign, contact))
            sent.push_back({record, contact.lanIp(), sign});
    }
    // Parses the record sent at `index` and returns its operation; `at` throws when fewer records
    // were sent.
    telmir::Operation Operation(std::size_t index) const
    {
        return telmir::Operation(telmir::MessageRecord::fromText(sent.at(index).record).operation());
    }
};

class ProtocolFixture : public ::testing::Test {
protected:
    static inline const QString ownTestSign = QStringLiteral("00000000000000000000000000000001");
    static inline const QString peerSign = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");

    ContactStore users;
    HistoryStore chats;
    EventBus events;
    RecordingSender sender;
    SharedHandlerValues values;
    ContactAdmission admission;
    // Declared after every member it refers to, so all of them are constructed before the context
    // takes them.
    HandlerContext context {users, chats, events, sender, values, admission};
    std::vector<Event> posted;
    // Member initializers run before the constructor body, so these copies hold the globals as
    // they were before ownSign is replaced.
    Settings savedSettings = settings;
    QString savedOwnSign = ownSign;

    ProtocolFixture()
    {
        sender.users = &users;
        ownSign = ownTestSign;
        users.add(ownTestSign);
        users.modify(ownTestSign, [](ContactRecord& own) {
            own.setNickName("ME");
            own.setUserId("127.0.0.1");
            own.setGroupName(defaultGroupName);
            own.setStatus(StatusOnline);
            own.setLanIp("127.0.0.1");
            own.setLastDt(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        });
        users.add(peerSign);
        users.modify(peerSign, [](ContactRecord& peer) {
            peer.setNickName("PC01");
            peer.setUserId("192.168.1.5");
            peer.setGroupName(defaultGroupName);
            peer.setLanIp("127.0.0.5");
        });
        // events of class 0 reach every subscription: record them once.
        for (const std::uint8_t targetClass : {tcAll, tcMain, tcCore, tcChat})
            events.subscribe(targetClass, targetClass == tcChat ? peerSign : QString(),
                             [this, targetClass](const Event& data) {
                                 // An event for tcAll is kept only by the tcAll subscription,
                                 // while an event of any other class is kept by whichever
                                 // subscription receives it.
                                 if (data.targetClass != tcAll || targetClass == tcAll)
                                     posted.push_back(data);
                             });
        events.setStatus(true);
        values.publish();
    }
    ~ProtocolFixture() override
    {
        settings = savedSettings;
        ownSign = savedOwnSign;
    }

    // Everything posted so far, as (class, code) pairs in delivery order.
    std::vector<std::pair<int, int>> postedSoFar()
    {
        // Events stay queued until delivered, so `posted` is complete only after this call.
        events.deliverAll();
        std::vector<std::pair<int, int>> result;
        for (const Event& data : posted)
            result.emplace_back(data.targetClass, data.code);
        return result;
    }

    ContactRecord Record(const QString& sign)
    {
        ContactRecord record;
        // The result of get is ignored, so for an unknown sign the caller gets the record as get
        // leaves it.
        users.get(sign, record);
        return record;
    }

    static QString Message(Function function, Operation operation, const QString& sign,
                           const QString& lanip = "127.0.0.5")
    {
        QString record;
        setXmlValue(record, u"function", telmir::number(function));
        setXmlValue(record, u"operation", telmir::number(operation));
        // A null sign leaves UserSign out of the record altogether, while an empty but non-null
        // one is still written.
        if (!sign.isNull())
            setXmlValue(record, u"UserSign", sign);
        setXmlValue(record, u"Lanip", lanip);
        return record;
    }

    // A record as the analyzer hands it to a handler.
    static telmir::MessageRecord parsed(const QString& text) { return telmir::MessageRecord::fromText(text); }
};

} // namespace telmir
