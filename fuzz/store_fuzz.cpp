// Bytes as stores and list files hold them, and friend information as peers send it: every
// field of a damaged record must read within the record, and list files decode or refuse.
#include "store/chat_record.h"
#include "store/contact_record.h"
#include "store/store_header.h"
#include "store/text_list_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    TContactRecord contact;
    std::memcpy(contact.Data(), data, std::min<std::size_t>(size, TContactRecord::Size));
    contact.SetGroupName(QStringLiteral("同事"));
    contact.ApplyFriendInfo(bytes);
    if (contact.GroupName() != QStringLiteral("同事"))
        __builtin_trap();
    const QString texts[] = {contact.UserSign(), contact.UserId(), contact.NickName(), contact.Memo(),
                             contact.PictureId(), contact.Signing(), contact.Email(), contact.LanIp(),
                             contact.MacText()};
    if (texts[0].size() > 32 || texts[7].size() > 15 || texts[2].size() > 32)
        __builtin_trap();
    (void)contact.LastDt();

    TChatRecord chat;
    std::memcpy(chat.Data(), data, std::min<std::size_t>(size, TChatRecord::Size));
    if (chat.Text().size() > TChatRecord::TextUnits || chat.UserSign().size() > 32)
        __builtin_trap();
    (void)chat.Time();

    IsStoreHeader(bytes, TStoreKind::Contacts);
    QStringList entries;
    DecodeTextList(bytes, entries);
    return 0;
}
