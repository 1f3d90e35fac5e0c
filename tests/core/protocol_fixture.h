#pragma once
#include "codec/message_record.h"
#include "codec/share.h"
#include "codec/xml_record.h"
#include "core/core_sender.h"
#include "core/contact_admission.h"
#include "core/event_bus.h"
#include "core/handler_values.h"
#include "core/model_context.h"
#include "store/chat_store.h"
#include "store/contact_store.h"

#include <gtest/gtest.h>
#include <vector>

using telmir::Function;
using telmir::Operation;

// Stores, a bus and a recording send path for one protocol handler, with the own record and
// one known contact ("peer") in the contact store.
class RecordingSender : public TCoreSender {
public:
    struct Sent {
        QString record;
        QString address; // for SendToContact: the contact's stored address
        QString sign;    // empty for SendToAddress
    };
    std::vector<Sent> sent;
    Tuser* users = nullptr;

    void SendToAddress(const QString& record, const QString& address) override { sent.push_back({record, address, {}}); }
    void SendToContact(const QString& record, const QString& sign) override
    {
        TContactRecord contact;
        if (users->Get(sign, contact))
            sent.push_back({record, contact.LanIp(), sign});
    }
    telmir::Operation Operation(std::size_t index) const
    {
        return telmir::Operation(telmir::MessageRecord::fromText(sent.at(index).record).operation());
    }
};

class ProtocolFixture : public ::testing::Test {
protected:
    static inline const QString OwnTestSign = QStringLiteral("00000000000000000000000000000001");
    static inline const QString PeerSign = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");

    Tuser users;
    Tchat chats;
    TEvent events;
    RecordingSender sender;
    TSharedHandlerValues values;
    TContactAdmission admission;
    TModelContext context{users, chats, events, sender, values, admission};
    std::vector<TEventData> posted;
    TSettings savedSettings = Settings;
    QString savedOwnSign = OwnSign;

    ProtocolFixture()
    {
        sender.users = &users;
        OwnSign = OwnTestSign;
        users.Add(OwnTestSign);
        users.Modify(OwnTestSign, [](TContactRecord& own) {
            own.SetNickName("ME");
            own.SetUserId("127.0.0.1");
            own.SetGroupName(DefaultGroupName);
            own.SetStatus(StatusOnline);
            own.SetLanIp("127.0.0.1");
            own.SetLastDt(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        });
        users.Add(PeerSign);
        users.Modify(PeerSign, [](TContactRecord& peer) {
            peer.SetNickName("PC01");
            peer.SetUserId("192.168.1.5");
            peer.SetGroupName(DefaultGroupName);
            peer.SetLanIp("127.0.0.5");
        });
        // Events of class 0 reach every subscription: record them once.
        for (const std::uint8_t targetClass : {tcAll, tcMain, tcCore, tcChat})
            events.Subscribe(targetClass, targetClass == tcChat ? PeerSign : QString(),
                                      [this, targetClass](const TEventData& data) {
                                          if (data.TargetClass != tcAll || targetClass == tcAll)
                                              posted.push_back(data);
                                      });
        events.SetStatus(true);
        values.Publish();
    }
    ~ProtocolFixture() override
    {
        Settings = savedSettings;
        OwnSign = savedOwnSign;
    }

    // Everything posted so far, as (class, code) pairs in delivery order.
    std::vector<std::pair<int, int>> Posted()
    {
        events.DeliverAll();
        std::vector<std::pair<int, int>> result;
        for (const TEventData& data : posted)
            result.emplace_back(data.TargetClass, data.Code);
        return result;
    }

    TContactRecord Record(const QString& sign)
    {
        TContactRecord record;
        users.Get(sign, record);
        return record;
    }

    static QString Message(Function function, Operation operation, const QString& sign, const QString& lanip = "127.0.0.5")
    {
        QString record;
        SetXmlValue(record, u"function", telmir::number(function));
        SetXmlValue(record, u"operation", telmir::number(operation));
        if (!sign.isNull())
            SetXmlValue(record, u"UserSign", sign);
        SetXmlValue(record, u"Lanip", lanip);
        return record;
    }

    // A record as the analyzer hands it to a handler.
    static telmir::MessageRecord Parsed(const QString& text) { return telmir::MessageRecord::fromText(text); }
};
