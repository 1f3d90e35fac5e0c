// Feeds raw datagram bytes through the analyzer's dispatch into the real protocol handlers,
// working on in-memory stores, with a send path that only records.
#include "codec/share.h"
#include "core/analyzer.h"
#include "core/core_sender.h"
#include "core/contact_admission.h"
#include "core/event_bus.h"
#include "core/handler_values.h"
#include "core/file_transfer_handler.h"
#include "core/friend_info_handler.h"
#include "core/media_handler.h"
#include "core/message_handler.h"
#include "core/handler_context.h"
#include "core/presence_handler.h"
#include "core/remote_handler.h"
#include "store/history_store.h"
#include "store/contact_store.h"

#include <cstdint>
#include <cstring>

using namespace telmir;

namespace {

// The seeds' senders: a contact, and one the user put on the blacklist.
const QString knownSign = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString blacklistedSign = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

class NullSender : public CoreSender {
public:
    void sendToAddress(const QString&, const QString&) override { }
    void sendToContact(const QString&, const QString&) override { }
};

struct World {
    ContactStore users;
    HistoryStore chats;
    EventBus events;
    NullSender sender;
    SharedHandlerValues values;
    ContactAdmission admission;
    Analyzer analyzer;

    World()
    {
        ownSign = QStringLiteral("00000000000000000000000000000001");
        users.add(ownSign);
        // Away, so that a message from a known contact is answered automatically.
        users.modify(ownSign, [](ContactRecord& own) { own.setStatus(StatusAway); });
        users.add(knownSign);
        users.add(blacklistedSign);
        users.modify(blacklistedSign, [](ContactRecord& contact) { contact.setGroupName(blacklistGroupName); });
        settings.showupdownhint = true;
        values.publish();
        admission.subnetSwept(QStringLiteral("127.0.0")); // probe answers may add contacts
        const HandlerContext context {users, chats, events, sender, values, admission};
        analyzer.registerHandler(telmir::Function::Presence, std::make_unique<PresenceHandler>(context));
        analyzer.registerHandler(telmir::Function::FriendInfo, std::make_unique<FriendInfoHandler>(context));
        analyzer.registerHandler(telmir::Function::Message, std::make_unique<MessageHandler>(context));
        analyzer.registerHandler(telmir::Function::Assist, std::make_unique<AssistHandler>(context));
        analyzer.registerHandler(telmir::Function::Media, std::make_unique<MediaHandler>(context));
        analyzer.registerHandler(telmir::Function::FileTransfer, std::make_unique<FileTransferHandler>(context));
        analyzer.registerHandler(telmir::Function::RemoteAssistance, std::make_unique<RemoteHandler>(context));
        analyzer.setStatus(true);
        events.setStatus(true);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    if (size > 65535)
        return 0;
    DatagramItem item;
    item.bytes.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    item.length = static_cast<std::uint16_t>(size);
    std::strcpy(item.senderIp, "127.0.0.9");
    world.analyzer.analyzeItem(item);
    world.events.deliverAll(); // nobody listens; only keeps the queue from growing
    // Keep the stores from growing without bound across inputs.
    if (world.users.count() > 64)
        for (const ContactRecord& record : world.users.allRecords())
            if (!record.hasSign(ownSign) && !record.hasSign(knownSign) && !record.hasSign(blacklistedSign))
                world.users.remove(record.userSign());
    if (world.chats.count() > 256)
        world.chats.clear();
    return 0;
}
