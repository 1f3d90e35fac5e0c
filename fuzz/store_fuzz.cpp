// bytes as stores and list files hold them, and friend information as peers send it: every
// field of a damaged record must read within the record, and list files decode or refuse.
#include "store/history_record.h"
#include "store/contact_record.h"
#include "store/store_header.h"
#include "store/text_list_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace telmir;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    ContactRecord contact;
    std::memcpy(contact.data(), data, std::min<std::size_t>(size, ContactRecord::Size));
    contact.setGroupName(QStringLiteral("同事"));
    contact.applyFriendInfo(bytes);
    if (contact.groupName() != QStringLiteral("同事"))
        __builtin_trap();
    const QString texts[] = {contact.userSign(),      contact.userId(),  contact.nickName(),      contact.memo(),
                             contact.pictureId(),     contact.signing(), contact.email(),         contact.lanIp(),
                             contact.macText(),       contact.sex(),     contact.age(),           contact.address(),
                             contact.constellation(), contact.phone(),   contact.communication(), contact.qqMsn()};
    if (texts[0].size() > 32 || texts[7].size() > 15 || texts[2].size() > 32)
        __builtin_trap();
    // A sign as read must name its own record, whatever bytes it holds.
    if (!contact.hasSign(texts[0]))
        __builtin_trap();
    (void)contact.lastDt();
    (void)(contact.status() + contact.addFriendPolicy() + contact.visibleWhenInvisible() + contact.chatWindow());

    HistoryRecord chat;
    std::memcpy(chat.data(), data, std::min<std::size_t>(size, HistoryRecord::Size));
    if (chat.text().size() > HistoryRecord::TextUnits || chat.userSign().size() > 32 || !chat.hasSign(chat.userSign()))
        __builtin_trap();
    (void)chat.time();
    (void)(chat.handle() + chat.read() + chat.outgoing());

    isStoreHeader(bytes, StoreKind::Contacts);
    QStringList entries;
    decodeTextList(bytes, entries);
    return 0;
}
