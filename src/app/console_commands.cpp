// The console's contact and chat commands, and how it prints what arrives.
#include "console_frontend.h"

#include "codec/share.h"
#include "codec/message_record.h"
#include "core/chat_commands.h"
#include "core/contact_commands.h"
#include "core/event_codes.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "store/chat_store.h"
#include "store/contact_store.h"
#include "store/user_settings.h"

#include <QDateTime>
#include <algorithm>

namespace {

constexpr int HistoryPageSize = 20;

QString Clock(const QDateTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

QString ShortSign(const QString& sign) { return sign.left(8); }

// Invisible contacts are shown as offline, as every contact list shows them.
QString ShownStatus(int status) { return StatusName(status == StatusInvisible ? StatusOffline : status); }

int StatusFromWord(const QString& word)
{
    static const QStringList words = {"online", "away", "invisible", "offline"};
    const qsizetype index = words.indexOf(word.toLower());
    if (index >= 0)
        return int(index);
    for (int status = 0; status <= 3; ++status)
        if (word == StatusName(status))
            return status;
    return -1;
}

} // namespace

QString TConsoleFrontEnd::DisplayName(const QString& sign) const
{
    TContactRecord contact;
    if (!Services.Users || !Users().Get(sign, contact))
        return ShortSign(sign);
    return contact.NickName().isEmpty() ? contact.UserId() : contact.NickName();
}

bool TConsoleFrontEnd::FindContact(const QString& name, TContactRecord& contact)
{
    if (name.isEmpty()) {
        Print(QStringLiteral("Name a contact by nickname, user id or the start of its sign."));
        return false;
    }
    QList<TContactRecord> matches;
    for (const TContactRecord& record : Users().AllRecords()) {
        if (record.NickName().compare(name, Qt::CaseInsensitive) == 0 ||
            record.UserId().compare(name, Qt::CaseInsensitive) == 0 ||
            record.UserSign().startsWith(name, Qt::CaseInsensitive))
            matches.append(record);
    }
    if (matches.size() == 1) {
        contact = matches.front();
        return true;
    }
    if (matches.isEmpty()) {
        Print(QStringLiteral("No contact \"%1\"; /contacts lists them.").arg(name));
        return false;
    }
    Print(QStringLiteral("\"%1\" names %2 contacts; use more of the sign:").arg(name).arg(matches.size()));
    for (const TContactRecord& record : matches)
        Print(QStringLiteral("  %1  %2  %3").arg(record.UserSign(), record.NickName(), record.UserId()));
    return false;
}

void TConsoleFrontEnd::AddContactCommands()
{
    AddCommand("/contacts", "", "list the contacts by group", [this](const QStringList&, const QString&) {
        const QList<TContactRecord> records = Users().AllRecords();
        QStringList groups;
        for (const TContactRecord& record : records)
            if (!record.HasSign(OwnSign) && !groups.contains(record.GroupName(), Qt::CaseInsensitive))
                groups.append(record.GroupName());
        // The blacklist is always last.
        std::stable_partition(groups.begin(), groups.end(), [](const QString& group) {
            return group.compare(BlacklistGroupName, Qt::CaseInsensitive) != 0;
        });
        if (groups.isEmpty())
            Print(QStringLiteral("No contacts yet; /sweep looks for peers."));
        for (const QString& group : groups) {
            QList<TContactRecord> members;
            for (const TContactRecord& record : records)
                if (!record.HasSign(OwnSign) && record.GroupName().compare(group, Qt::CaseInsensitive) == 0)
                    members.append(record);
            const auto present = std::count_if(members.begin(), members.end(), [](const TContactRecord& record) {
                return record.Status() == StatusOnline || record.Status() == StatusAway;
            });
            Print(QStringLiteral("%1 [%2/%3]").arg(group).arg(present).arg(members.size()));
            for (const TContactRecord& record : members)
                Print(QStringLiteral("  %1  %2  %3  %4  %5")
                          .arg(record.NickName(), -16)
                          .arg(record.UserId(), -15)
                          .arg(record.UserSign())
                          .arg(ShownStatus(record.Status()))
                          .arg(record.LanIp()));
        }
    });
    AddCommand("/status", "online|away|invisible|offline", "change your status and tell your contacts",
               [this](const QStringList& arguments, const QString&) {
                   const int status = StatusFromWord(arguments.value(0));
                   if (status < 0) {
                       Print(QStringLiteral("Usage: /status online|away|invisible|offline"));
                       return;
                   }
                   core_.ChangeOwnStatus(status);
                   Print(QStringLiteral("Your status is now %1.").arg(StatusName(status)));
               });
    AddCommand("/reply", "<text>", "the automatic reply sent while you are away (empty: none)",
               [this](const QStringList&, const QString& rest) {
                   Settings.revertmsg = rest;
                   core_.PublishSettings();
                   SaveUserSettings(); // a changed setting never waits for an orderly exit
                   Print(rest.isEmpty() ? QStringLiteral("No automatic reply.")
                                        : QStringLiteral("Automatic reply: %1").arg(rest));
               });
    AddCommand("/group", "<contact> <group>", "move a contact into a group", [this](const QStringList& arguments,
                                                                                    const QString& rest) {
        TContactRecord contact;
        const QString group = rest.mid(arguments.value(0).size()).trimmed();
        if (arguments.size() < 2 || group.isEmpty()) {
            Print(QStringLiteral("Usage: /group <contact> <group>"));
            return;
        }
        if (FindContact(arguments.value(0), contact) && MoveContactToGroup(contact.UserSign(), group))
            Print(QStringLiteral("%1 is now in %2.").arg(DisplayName(contact.UserSign()), group));
    });
    const auto blacklist = [this](const QString& name, bool into) {
        TContactRecord contact;
        if (!FindContact(name, contact))
            return;
        const bool blacklisted = contact.GroupName().compare(BlacklistGroupName, Qt::CaseInsensitive) == 0;
        if (blacklisted != into)
            ToggleBlacklist(contact.UserSign());
        Print(QStringLiteral("%1 is %2.").arg(DisplayName(contact.UserSign()),
                                              into ? QStringLiteral("blocked") : QStringLiteral("not blocked")));
    };
    AddCommand("/block", "<contact>", "move a contact to the blacklist",
               [blacklist](const QStringList&, const QString& rest) { blacklist(rest, true); });
    AddCommand("/unblock", "<contact>", "move a contact out of the blacklist",
               [blacklist](const QStringList&, const QString& rest) { blacklist(rest, false); });
    AddCommand("/delete", "<contact>", "remove a contact from your list", [this](const QStringList&, const QString& rest) {
        TContactRecord contact;
        if (!FindContact(rest, contact))
            return;
        if (contact.HasSign(OwnSign)) {
            Print(QStringLiteral("You cannot delete yourself."));
            return;
        }
        if (openSign_.compare(contact.UserSign(), Qt::CaseInsensitive) == 0)
            CloseChat();
        DeleteContact(contact.UserSign());
        Print(QStringLiteral("Deleted %1 (%2).").arg(contact.NickName(), contact.UserSign()));
    });
}

void TConsoleFrontEnd::AddChatCommands()
{
    AddCommand("/msg", "<contact> <text>", "send a message", [this](const QStringList& arguments, const QString& rest) {
        TContactRecord contact;
        const QString text = rest.mid(arguments.value(0).size()).trimmed();
        if (text.isEmpty()) {
            Print(QStringLiteral("Usage: /msg <contact> <text>"));
            return;
        }
        if (!FindContact(arguments.value(0), contact))
            return;
        QString sent;
        if (!core_.SendChatMessage(contact.UserSign(), text, &sent)) {
            Print(QStringLiteral("The message could not be sent."));
            return;
        }
        PrintMessage(contact, telmir::MessageRecord::fromText(sent).text(u"MsgText"), QDateTime::currentDateTime(), true);
    });
    AddCommand("/open", "[contact]", "open the chat with a contact (alone: whose message waits longest)",
               [this](const QStringList&, const QString& rest) {
                   TContactRecord contact;
                   if (rest.isEmpty()) {
                       sessions_.dropVanished();
                       if (sessions_.waiting().isEmpty())
                           Print(QStringLiteral("No message waits."));
                       else if (Users().Get(sessions_.waiting().first(), contact))
                           OpenChat(contact);
                       return;
                   }
                   if (FindContact(rest, contact))
                       OpenChat(contact);
               });
    AddCommand("/close", "", "close the open chat", [this](const QStringList&, const QString&) {
        if (openSign_.isEmpty())
            Print(QStringLiteral("No chat is open."));
        else
            CloseChat();
    });
    AddCommand("/history", "<contact> [page]", "stored messages with a contact, 20 a page, newest page 1",
               [this](const QStringList& arguments, const QString&) {
                   TContactRecord contact;
                   if (!FindContact(arguments.value(0), contact))
                       return;
                   bool ok = true;
                   const int page = arguments.size() > 1 ? arguments.at(1).toInt(&ok) : 1;
                   if (!ok || page < 1) {
                       Print(QStringLiteral("Usage: /history <contact> [page]"));
                       return;
                   }
                   const QList<TChatRecord> messages = Chats().MessagesWith(contact.UserSign());
                   const int pages = std::max<int>(1, int((messages.size() + HistoryPageSize - 1) / HistoryPageSize));
                   const qsizetype end = messages.size() - qsizetype(page - 1) * HistoryPageSize;
                   Print(QStringLiteral("History with %1, page %2 of %3:").arg(DisplayName(contact.UserSign())).arg(page).arg(pages));
                   for (qsizetype i = std::max<qsizetype>(0, end - HistoryPageSize); i < end; ++i)
                       PrintStoredMessage(messages.at(i));
               });
}

void TConsoleFrontEnd::OpenChat(const TContactRecord& contact)
{
    if (openSign_.compare(contact.UserSign(), Qt::CaseInsensitive) != 0)
        CloseChat(); // one chat at a time
    telmir::ChatSession* chat = sessions_.open(contact.UserSign());
    if (!chat) {
        Print(QStringLiteral("That is you."));
        return;
    }
    if (openSign_.isEmpty()) {
        openSign_ = chat->sign();
        connect(chat, &telmir::ChatSession::eventArrived, this, &TConsoleFrontEnd::OnChatEvent);
        connect(chat, &telmir::ChatSession::peerTypingChanged, this, &TConsoleFrontEnd::OnPeerTyping);
    }
    Print(QStringLiteral("Chat with %1 (%2) is open.").arg(DisplayName(openSign_), ShownStatus(contact.Status())));
    for (const TChatRecord& message : chat->takeUnread())
        PrintStoredMessage(message);
}

void TConsoleFrontEnd::CloseChat()
{
    if (openSign_.isEmpty())
        return;
    sessions_.close(openSign_);
    Print(QStringLiteral("Chat with %1 closed.").arg(DisplayName(openSign_)));
    openSign_.clear();
}

void TConsoleFrontEnd::ShowChatWindow(const QString& sign)
{
    TContactRecord contact;
    if (Users().Get(sign, contact))
        OpenChat(contact);
}

void TConsoleFrontEnd::ShowHint(const QString& sign, const QString& text)
{
    Q_UNUSED(sign);
    Print(QStringLiteral("* %1").arg(text));
}

void TConsoleFrontEnd::PrintMessage(const TContactRecord& contact, const QString& text, const QDateTime& time,
                                    bool outgoing, const QString& note)
{
    const QString name = contact.NickName().isEmpty() ? contact.UserId() : contact.NickName();
    const QString who = outgoing ? QStringLiteral("me -> %1").arg(name) : name;
    Print(QStringLiteral("[%1] %2: %3%4").arg(Clock(time), who, text, note));
}

void TConsoleFrontEnd::PrintStoredMessage(const TChatRecord& message)
{
    TContactRecord contact;
    Users().Get(message.UserSign(), contact);
    if (contact.UserSign().isEmpty())
        contact.SetNickName(ShortSign(message.UserSign()));
    PrintMessage(contact, message.Text(), message.Time(), message.Outgoing());
}

void TConsoleFrontEnd::OnMainEvent(const TEventData& data)
{
    TContactRecord contact;
    if (!Users().Get(data.Key, contact))
        return;
    switch (data.Code) {
    case evContactFound:
        sweep_.contactFound(data.Key);
        Print(QStringLiteral("* Found %1 (%2) at %3 in %4.")
                  .arg(DisplayName(data.Key), contact.UserId(), contact.LanIp(), contact.GroupName()));
        break;
    case evMessageWaiting:
        sessions_.addWaiting(contact.UserSign());
        // Each waiting message is printed once, as it arrives.
        if (const auto message = ReadChatMessage(data.Text, QDateTime::currentDateTime()))
            PrintMessage(contact, message->Text, message->Time, false,
                         QStringLiteral("   (unread; /open %1)").arg(ShortSign(contact.UserSign())));
        break;
    default:
        break;
    }
}

void TConsoleFrontEnd::OnAllEvent(const TEventData& data)
{
    if (data.Code != evContactChanged || data.Key.compare(OwnSign, Qt::CaseInsensitive) == 0)
        return;
    TContactRecord contact;
    if (Users().Get(data.Key, contact))
        Print(QStringLiteral("* %1 is %2 at %3.").arg(DisplayName(data.Key), ShownStatus(contact.Status()), contact.LanIp()));
}

void TConsoleFrontEnd::OnPeerTyping(bool typing)
{
    Print(typing ? QStringLiteral("* %1 正在输入...").arg(DisplayName(openSign_))
                 : QStringLiteral("* %1 stopped typing.").arg(DisplayName(openSign_)));
}

void TConsoleFrontEnd::OnChatEvent(const TEventData& data)
{
    TContactRecord contact;
    if (!Users().Get(data.Key, contact))
        return;
    switch (data.Code) {
    case evChatMessage:
        if (const auto message = ReadChatMessage(data.Text, QDateTime::currentDateTime()))
            PrintMessage(contact, message->Text, message->Time, false);
        break;
    case evTyping:
        break; // the session tells when the typing starts and ends
    case evChatNotice:
        Print(QStringLiteral("* %1").arg(data.Text));
        break;
    default:
        break;
    }
}
