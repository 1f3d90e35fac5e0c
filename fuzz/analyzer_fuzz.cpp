// Feeds raw datagram bytes through the analyzer's dispatch into the real protocol handlers,
// working on in-memory stores, with a send path that only records.
#include "codec/share.h"
#include "core/analyzer.h"
#include "core/core_sender.h"
#include "core/contact_admission.h"
#include "core/event_bus.h"
#include "core/handler_values.h"
#include "core/friend_model.h"
#include "core/message_model.h"
#include "core/model_context.h"
#include "core/presence_model.h"
#include "store/chat_store.h"
#include "store/contact_store.h"

#include <cstdint>
#include <cstring>

namespace {

class NullSender : public TCoreSender {
public:
    void SendToAddress(const QString&, const QString&) override {}
    void SendToContact(const QString&, const QString&) override {}
};

struct World {
    Tuser users;
    Tchat chats;
    TEvent events;
    NullSender sender;
    TSharedHandlerValues values;
    TContactAdmission admission;
    TanalyzerThread analyzer;

    World()
    {
        OwnSign = QStringLiteral("00000000000000000000000000000001");
        users.Add(OwnSign);
        users.Add(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
        Settings.showupdownhint = true;
        values.Publish();
        admission.SubnetSwept(QStringLiteral("127.0.0")); // probe answers may add contacts
        const TModelContext context{users, chats, events, sender, values, admission};
        analyzer.RegisterModel(telmir::Function::Presence, std::make_unique<TSystemModel>(context));
        analyzer.RegisterModel(telmir::Function::FriendInfo, std::make_unique<TFirendModel>(context));
        analyzer.RegisterModel(telmir::Function::Message, std::make_unique<TMessageModel>(context));
        analyzer.RegisterModel(telmir::Function::Assist, std::make_unique<TAssistModel>(context));
        analyzer.SetStatus(true);
        events.SetStatus(true);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    if (size > 65535)
        return 0;
    TDatagramItem item;
    item.Data.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    item.Length = static_cast<std::uint16_t>(size);
    std::strcpy(item.SenderIP, "127.0.0.9");
    world.analyzer.AnalyzeItem(item);
    world.events.DeliverAll(); // nobody listens; only keeps the queue from growing
    // Keep the stores from growing without bound across inputs.
    if (world.users.Count() > 64)
        for (const TContactRecord& record : world.users.AllRecords())
            if (!record.HasSign(OwnSign))
                world.users.Delete(record.UserSign());
    if (world.chats.Count() > 256)
        world.chats.Clear();
    return 0;
}
