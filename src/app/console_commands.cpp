// The console's contact and chat commands, and how it prints what arrives.
#include "console_frontend.h"

#include "codec/share.h"
#include "codec/message_record.h"
#include "core/chat_commands.h"
#include "core/contact_commands.h"
#include "core/history_pages.h"
#include "core/event_codes.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "store/history_store.h"
#include "store/outbox.h"
#include "store/contact_store.h"
#include "store/settings_saver.h"

#include <QDateTime>
#include <algorithm>
#include <functional>

namespace telmir {

namespace {

// Number of stored messages on each /history page; page 1 holds the newest of them.
constexpr int HistoryPageSize = 20;

// Only the time of day is shown, so messages from different days look the same here.
QString clock(const QDateTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

// The first eight characters of a sign stand for a contact that has no record, and form the short
// reference in the "/open" hint.
QString shortSign(const QString& sign) { return sign.left(8); }

// Invisible contacts are shown as offline, as every contact list shows them.
QString shownStatus(int status) { return statusName(status == StatusInvisible ? StatusOffline : status); }

// Turns a status word into its status number, or -1 when nothing matches. The English word is
// tried first, ignoring case, and then the exact text statusName gives for each number from 0 to
// 3.
int statusFromWord(const QString& word)
{
    // A word's position in this list is returned as its status number, so the order follows the
    // numbering statusName uses.
    static const QStringList words = {"online", "away", "invisible", "offline"};
    const qsizetype index = words.indexOf(word.toLower());
    if (index >= 0)
        return int(index);
    // Second try: the names statusName prints, compared with case.
    for (int status = 0; status <= 3; ++status)
        if (word == statusName(status))
            return status;
    return -1;
}

} // namespace

// The name shown for a sign is the nickname of its stored contact, or its user id when the
// nickname is empty. With no contact store or no record, the first eight characters of the sign
// are shown.
QString ConsoleFrontEnd::displayName(const QString& sign) const
{
    ContactRecord contact;
    // services.users is checked before users() is called, so a name can still be shown when no
    // contact store is registered.
    if (!services.users || !users().get(sign, contact))
        return shortSign(sign);
    return oneLine(contact.nickName().isEmpty() ? contact.userId() : contact.nickName());
}

// Turns a typed name into exactly one contact and prints the reason when it cannot. A record
// matches when its nickname or user id equals the name, ignoring case, or when its sign starts
// with the name; "ab" matches every sign starting with "AB". No match, or more than one, returns
// false, and several matches are listed so the user can type more of the sign.
bool ConsoleFrontEnd::findContact(const QString& name, ContactRecord& contact)
{
    // An empty name is a prefix of every sign, so it is refused before the search.
    if (name.isEmpty()) {
        print(QStringLiteral("Name a contact by nickname, user id or the start of its sign."));
        return false;
    }
    QList<ContactRecord> matches;
    for (const ContactRecord& record : users().allRecords()) {
        if (record.nickName().compare(name, Qt::CaseInsensitive) == 0
            || record.userId().compare(name, Qt::CaseInsensitive) == 0
            || record.userSign().startsWith(name, Qt::CaseInsensitive))
            matches.append(record);
    }
    // A single match is the only success.
    if (matches.size() == 1) {
        contact = matches.front();
        return true;
    }
    if (matches.isEmpty()) {
        print(QStringLiteral("No contact \"%1\"; /contacts lists them.").arg(name));
        return false;
    }
    // Each candidate is listed with its full sign, so a longer prefix can single it out.
    print(QStringLiteral("\"%1\" names %2 contacts; use more of the sign:").arg(name).arg(matches.size()));
    for (const ContactRecord& record : matches)
        print(QStringLiteral("  %1  %2  %3")
                  .arg(record.userSign(), oneLine(record.nickName()), oneLine(record.userId())));
    return false;
}

// Registers the commands that read or change contacts and the own profile. Each handler gets the
// words after the command and the trimmed rest of the line. Commands that take a contact and then
// free text cut the text out of rest after the first word, so the spaces inside it survive.
void ConsoleFrontEnd::addContactCommands()
{
    // The own record is left out. Groups are collected in the order they first appear, without
    // duplicates that differ only in case, and each keeps the spelling of its first member.
    addCommand("/contacts", "", "list the contacts by group", [this](const QStringList&, const QString&) {
        const QList<ContactRecord> records = users().allRecords();
        QStringList groups;
        for (const ContactRecord& record : records)
            if (!record.hasSign(ownSign) && !groups.contains(record.groupName(), Qt::CaseInsensitive))
                groups.append(record.groupName());
        // The blacklist is always last.
        std::stable_partition(groups.begin(), groups.end(), [](const QString& group) {
            // std::stable_partition moves the groups for which this is true to the front in their
            // original order, so the blacklist, matched ignoring case, ends up after them.
            return group.compare(blacklistGroupName, Qt::CaseInsensitive) != 0;
        });
        // Prints this when there is no contact but the own record.
        if (groups.isEmpty())
            print(QStringLiteral("No contacts yet; /sweep looks for peers."));
        for (const QString& group : groups) {
            QList<ContactRecord> members;
            for (const ContactRecord& record : records)
                if (!record.hasSign(ownSign) && record.groupName().compare(group, Qt::CaseInsensitive) == 0)
                    members.append(record);
            // Online and away count as present, while invisible and offline do not; 2 present of 5
            // members prints a header like "Friends [2/5]".
            const auto present = std::count_if(members.begin(), members.end(), [](const ContactRecord& record) {
                return record.status() == StatusOnline || record.status() == StatusAway;
            });
            print(QStringLiteral("%1 [%2/%3]").arg(oneLine(group)).arg(present).arg(members.size()));
            // The negative widths pad the nickname to 16 characters and the user id to 15 on the
            // right, so the columns line up.
            for (const ContactRecord& record : members)
                print(QStringLiteral("  %1  %2  %3  %4  %5")
                          .arg(oneLine(record.nickName()), -16)
                          .arg(oneLine(record.userId()), -15)
                          .arg(record.userSign())
                          .arg(shownStatus(record.status()))
                          .arg(oneLine(record.lanIp())));
        }
    });
    addCommand("/status", "online|away|invisible|offline", "change your status and tell your contacts",
               [this](const QStringList& arguments, const QString&) {
                   // A missing argument gives an empty word, which matches no status, so the usage
                   // is printed.
                   const int status = statusFromWord(arguments.value(0));
                   if (status < 0) {
                       print(QStringLiteral("Usage: /status online|away|invisible|offline"));
                       return;
                   }
                   // The engine gets the status number. The confirmation prints statusName itself,
                   // so "invisible" is shown here, unlike in the contact list.
                   core_.changeOwnStatus(status);
                   print(QStringLiteral("Your status is now %1.").arg(statusName(status)));
               });
    addCommand("/reply", "<text>", "the automatic reply sent while you are away (empty: none)",
               [this](const QStringList&, const QString& rest) {
                   // Empty text clears the automatic reply. The shared settings are changed before
                   // they are published, so the engine publishes the new text.
                   settings.revertmsg = rest;
                   core_.publishSettings();
                   noteSettingsChanged(); // a changed setting never waits for an orderly exit
                   print(rest.isEmpty() ? QStringLiteral("No automatic reply.")
                                        : QStringLiteral("Automatic reply: %1").arg(rest));
               });
    addCommand("/group", "<contact> <group>", "move a contact into a group",
               [this](const QStringList& arguments, const QString& rest) {
                   ContactRecord contact;
                   // The group is everything after the first word, so it may hold spaces: "/group
                   // bob Old friends" gives "Old friends".
                   const QString group = rest.mid(arguments.value(0).size()).trimmed();
                   if (arguments.size() < 2 || group.isEmpty()) {
                       print(QStringLiteral("Usage: /group <contact> <group>"));
                       return;
                   }
                   // Prints only when the contact is found and the move succeeds.
                   if (findContact(arguments.value(0), contact) && moveContactToGroup(contact.userSign(), group))
                       print(QStringLiteral("%1 is now in %2.").arg(displayName(contact.userSign()), group));
               });
    // Shared by /block and /unblock. toggleBlacklist runs only when the contact's place differs
    // from the one asked for, so blocking a contact that is already blocked changes nothing and
    // still prints "blocked".
    const auto blacklist = [this](const QString& name, bool into) {
        ContactRecord contact;
        if (!findContact(name, contact))
            return;
        const bool blacklisted = contact.groupName().compare(blacklistGroupName, Qt::CaseInsensitive) == 0;
        if (blacklisted != into)
            toggleBlacklist(contact.userSign());
        print(QStringLiteral("%1 is %2.")
                  .arg(displayName(contact.userSign()),
                       into ? QStringLiteral("blocked") : QStringLiteral("not blocked")));
    };
    // The whole rest of the line is the contact name, so a nickname with spaces works.
    addCommand("/block", "<contact>", "move a contact to the blacklist",
               [blacklist](const QStringList&, const QString& rest) { blacklist(rest, true); });
    addCommand("/unblock", "<contact>", "move a contact out of the blacklist",
               [blacklist](const QStringList&, const QString& rest) { blacklist(rest, false); });
    addCommand("/delete", "<contact>", "remove a contact from your list",
               [this](const QStringList&, const QString& rest) {
                   ContactRecord contact;
                   if (!findContact(rest, contact))
                       return;
                   // findContact can return the own record, so it is refused here.
                   if (contact.hasSign(ownSign)) {
                       print(QStringLiteral("You cannot delete yourself."));
                       return;
                   }
                   // An open chat with this contact is closed before the contact goes.
                   if (openSign_.compare(contact.userSign(), Qt::CaseInsensitive) == 0)
                       closeChat();
                   deleteContact(contact.userSign());
                   print(QStringLiteral("Deleted %1 (%2).").arg(oneLine(contact.nickName()), contact.userSign()));
               });
    // Shared by /nick and /signature. The setter runs inside changeOwnProfile, and the callback
    // reports a change by comparing the record's bytes before and after, so setting the same value
    // prints "stays".
    const auto changeProfile = [this](const QString& what, const QString& value,
                                      const std::function<void(ContactRecord&)>& set) {
        const bool changed = core_.changeOwnProfile([&](ContactRecord& own) {
            const QByteArray before = own.bytes();
            set(own);
            return own.bytes() != before;
        });
        print(changed ? QStringLiteral("Your %1 is now \"%2\"; your contacts are told.").arg(what, value)
                      : QStringLiteral("Your %1 stays \"%2\".").arg(what, value));
    };
    addCommand("/nick", "<name>", "change your nickname and tell your contacts",
               [this, changeProfile](const QStringList&, const QString& rest) {
                   // An empty nickname is refused, while /signature below takes empty text to
                   // clear the signature.
                   if (rest.isEmpty()) {
                       print(QStringLiteral("Usage: /nick <name>"));
                       return;
                   }
                   changeProfile(QStringLiteral("nickname"), rest, [&](ContactRecord& own) { own.setNickName(rest); });
               });
    addCommand("/signature", "<text>", "change your signature and tell your contacts (empty: none)",
               [changeProfile](const QStringList&, const QString& rest) {
                   changeProfile(QStringLiteral("signature"), rest, [&](ContactRecord& own) { own.setSigning(rest); });
               });
    addCommand("/info", "<contact>", "show what a contact tells about itself",
               [this](const QStringList&, const QString& rest) {
                   ContactRecord contact;
                   if (!findContact(rest, contact))
                       return;
                   // Label and value pairs in the order they are printed, each value flattened by
                   // oneLine.
                   const QList<std::pair<const char*, QString>> fields = {
                       {"User id", contact.userId()},
                       {"Nickname", contact.nickName()},
                       {"Signature", contact.signing()},
                       {"Sex", contact.sex()},
                       {"Constellation", contact.constellation()},
                       {"Age", contact.age()},
                       {"Mobile", contact.communication()},
                       {"Phone", contact.phone()},
                       {"QQ / MSN", contact.qqMsn()},
                       {"E-mail", contact.email()},
                       {"Address", contact.address()},
                       {"Memo", contact.memo()},
                       {"Group", contact.groupName()},
                       {"Address (LAN)", contact.lanIp()},
                   };
                   // The label and its colon are padded to 15 characters so the values line up.
                   for (const auto& [name, value] : fields)
                       print(QStringLiteral("  %1 %2")
                                 .arg(QString::fromLatin1(name) + QLatin1Char(':'), -15)
                                 .arg(oneLine(value)));
               });
    addCommand("/export", "<contact> <file>", "write the conversation with a contact to a text file",
               [this](const QStringList& arguments, const QString& rest) {
                   ContactRecord contact;
                   // The file name is everything after the first word, so it may hold spaces.
                   const QString file = rest.mid(arguments.value(0).size()).trimmed();
                   if (arguments.size() < 2 || file.isEmpty()) {
                       print(QStringLiteral("Usage: /export <contact> <file>"));
                       return;
                   }
                   if (!findContact(arguments.value(0), contact))
                       return;
                   // exportHistory returns the path it wrote, or an empty string on failure. The
                   // message count is then read again from the history store.
                   const QString written = exportHistory(users(), core_.chats(), ownSign, contact.userSign(), file);
                   print(written.isEmpty() ? QStringLiteral("The conversation could not be exported.")
                                           : QStringLiteral("Exported %1 messages to %2.")
                                                 .arg(core_.chats().messagesWith(contact.userSign()).size())
                                                 .arg(written));
               });
    addCommand("/clear", "<contact>", "delete the whole conversation with a contact",
               [this](const QStringList&, const QString& rest) {
                   ContactRecord contact;
                   if (!findContact(rest, contact))
                       return;
                   // The result of deleting the contact's stored conversation chooses which of the
                   // two fixed lines is printed.
                   if (core_.chats().deleteContact(contact.userSign()))
                       print(QStringLiteral("所有好友交谈记录已经成功清除。"));
                   else
                       print(QStringLiteral("清除好友交谈记录失败，可能服务器繁忙，请稍后再试。"));
               });
}

// Registers the commands that send and list messages and that open and close chats.
void ConsoleFrontEnd::addChatCommands()
{
    addCommand("/msg", "<contact> <text>", "send a message", [this](const QStringList& arguments, const QString& rest) {
        ContactRecord contact;
        // The text is everything after the contact name. Empty text, including a line with no
        // arguments, prints the usage before any contact lookup.
        const QString text = rest.mid(arguments.value(0).size()).trimmed();
        if (text.isEmpty()) {
            print(QStringLiteral("Usage: /msg <contact> <text>"));
            return;
        }
        if (!findContact(arguments.value(0), contact))
            return;
        QString sent;
        std::uint32_t handle = 0;
        // On success, sent holds the message as it was sent and handle holds its handle. The echo
        // decodes the MsgText field from sent and adds the outbox note while that handle still
        // waits.
        if (!core_.sendChatMessage(contact.userSign(), text, &sent, &handle)) {
            print(QStringLiteral("The message could not be sent."));
            return;
        }
        printMessage(contact, telmir::MessageRecord::fromText(sent).text(u"MsgText"), QDateTime::currentDateTime(),
                     true, waitingNote(handle));
    });
    addCommand("/outbox", "[contact]", "messages that wait until their contact comes online",
               [this](const QStringList&, const QString& rest) {
                   ContactRecord contact;
                   // With no argument, every waiting entry is listed; with an argument, only those
                   // for the named contact.
                   if (!rest.isEmpty() && !findContact(rest, contact))
                       return;
                   const QList<Outbox::Entry> waiting = rest.isEmpty() ? core_.outbox()->waiting()
                                                                       : core_.outbox()->waitingFor(contact.userSign());
                   if (waiting.isEmpty()) {
                       print(QStringLiteral("No message waits to be sent."));
                       return;
                   }
                   print(QStringLiteral("%1 message(s) wait to be sent:").arg(waiting.size()));
                   for (const Outbox::Entry& entry : waiting) {
                       HistoryRecord record;
                       // An entry whose history record is not found is skipped, so fewer lines
                       // than the count may follow.
                       if (chats().get(entry.handle, record))
                           printStoredMessage(record);
                   }
               });
    addCommand("/resend", "<contact>", "send the messages waiting for a contact now",
               [this](const QStringList&, const QString& rest) {
                   ContactRecord contact;
                   if (!findContact(rest, contact))
                       return;
                   // The Sent case prints nothing here.
                   switch (core_.resendWaitingMessages(contact.userSign())) {
                   case CoreEngine::ResendResult::NothingWaits:
                       print(QStringLiteral("No message waits for %1.").arg(displayName(contact.userSign())));
                       break;
                   case CoreEngine::ResendResult::AskedContact:
                       print(QStringLiteral("%1 is shown offline: it was asked whether it is there, and the messages "
                                            "go when it answers.")
                                 .arg(displayName(contact.userSign())));
                       break;
                   case CoreEngine::ResendResult::Sent:
                       break;
                   }
               });
    addCommand("/open", "[contact]", "open the chat with a contact (alone: whose message waits longest)",
               [this](const QStringList&, const QString& rest) {
                   ContactRecord contact;
                   if (rest.isEmpty()) {
                       // Stale waiting entries are dropped first, and the sign that has waited
                       // longest is opened if it still has a contact record.
                       sessions_.dropVanished();
                       if (sessions_.waiting().isEmpty())
                           print(QStringLiteral("No message waits."));
                       else if (users().get(sessions_.waiting().first(), contact))
                           openChat(contact);
                       return;
                   }
                   if (findContact(rest, contact))
                       openChat(contact);
               });
    addCommand("/close", "", "close the open chat", [this](const QStringList&, const QString&) {
        if (openSign_.isEmpty())
            print(QStringLiteral("No chat is open."));
        else
            closeChat();
    });
    addCommand("/history", "<contact> [page]", "stored messages with a contact, 20 a page, newest page 1",
               [this](const QStringList& arguments, const QString&) {
                   ContactRecord contact;
                   if (!findContact(arguments.value(0), contact))
                       return;
                   bool ok = true;
                   // A missing page number means page 1; text that is not a number, or a page
                   // below 1, prints the usage.
                   const int page = arguments.size() > 1 ? arguments.at(1).toInt(&ok) : 1;
                   if (!ok || page < 1) {
                       print(QStringLiteral("Usage: /history <contact> [page]"));
                       return;
                   }
                   const QList<HistoryRecord> messages = chats().messagesWith(contact.userSign());
                   // The page count rounds up and is at least 1: 45 messages give (45 + 19) / 20 =
                   // 3 pages, and no message gives 1.
                   const int pages = std::max<int>(1, int((messages.size() + HistoryPageSize - 1) / HistoryPageSize));
                   // Pages count back from the newest message. With 45 messages, page 1 shows
                   // indexes 25 to 44, page 2 shows 5 to 24, and page 3 shows 0 to 4, with the
                   // start clamped at 0. A page past the last gives end <= 0 and prints only the
                   // header.
                   const qsizetype end = messages.size() - qsizetype(page - 1) * HistoryPageSize;
                   print(QStringLiteral("History with %1, page %2 of %3:")
                             .arg(displayName(contact.userSign()))
                             .arg(page)
                             .arg(pages));
                   for (qsizetype i = std::max<qsizetype>(0, end - HistoryPageSize); i < end; ++i)
                       printStoredMessage(messages.at(i));
               });
}

// Makes the contact's chat the open one, then prints its unread messages and those still waiting
// in the outbox for it.
void ConsoleFrontEnd::openChat(const ContactRecord& contact)
{
    // A different contact closes the current chat first; closeChat returns at once when none is
    // open.
    if (openSign_.compare(contact.userSign(), Qt::CaseInsensitive) != 0)
        closeChat(); // one chat at a time
    telmir::ChatSession* chat = sessions_.open(contact.userSign());
    // sessions_.open gives no session for the own sign, so "That is you." is printed.
    if (!chat) {
        print(QStringLiteral("That is you."));
        return;
    }
    // The signals are connected only when no chat was open. Reopening the chat that is already
    // open therefore does not connect them twice.
    if (openSign_.isEmpty()) {
        openSign_ = chat->sign();
        connect(chat, &telmir::ChatSession::eventArrived, this, &ConsoleFrontEnd::onChatEvent);
        connect(chat, &telmir::ChatSession::peerTypingChanged, this, &ConsoleFrontEnd::onPeerTyping);
    }
    print(QStringLiteral("Chat with %1 (%2) is open.").arg(displayName(openSign_), shownStatus(contact.status())));
    openPictures();
    // Each unread message taken from the session is printed, and the pictures it names are
    // fetched.
    for (const HistoryRecord& message : chat->takeUnread()) {
        printStoredMessage(message);
        fetchPicturesOf(message.text());
    }
    for (const Outbox::Entry& entry : core_.outbox()->waitingFor(openSign_)) {
        HistoryRecord record;
        if (chats().get(entry.handle, record))
            printStoredMessage(record);
    }
}

// Pictures and the session close first. The closing line still needs openSign_, so the sign is
// cleared last.
void ConsoleFrontEnd::closeChat()
{
    if (openSign_.isEmpty())
        return;
    closePictures();
    sessions_.close(openSign_);
    print(QStringLiteral("Chat with %1 closed.").arg(displayName(openSign_)));
    openSign_.clear();
}

// Opens the chat for a sign on request; a sign with no contact record is ignored.
void ConsoleFrontEnd::showChatWindow(const QString& sign)
{
    ContactRecord contact;
    if (users().get(sign, contact))
        openChat(contact);
}

void ConsoleFrontEnd::showHint(const QString& sign, const QString& text)
{
    Q_UNUSED(sign);
    // The sign is not used; the hint becomes one line with a "* " prefix.
    print(QStringLiteral("* %1").arg(oneLine(text)));
}

// Prints one message as "[HH:mm:ss] who: text" followed by the note. An outgoing message reads "me
// -> name".
void ConsoleFrontEnd::printMessage(const ContactRecord& contact, const QString& text, const QDateTime& time,
                                   bool outgoing, const QString& note)
{
    const QString name = oneLine(contact.nickName().isEmpty() ? contact.userId() : contact.nickName());
    const QString who = outgoing ? QStringLiteral("me -> %1").arg(name) : name;
    // The lines of a longer message stay lines, indented so that none looks like a line of ours.
    QString shown = text;
    // CRLF becomes LF first, and then every LF is followed by four spaces: "a\r\nb" becomes "a\n
    // b".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\n    "));
    print(QStringLiteral("[%1] %2: %3%4").arg(clock(time), who, shown, note));
}

void ConsoleFrontEnd::printStoredMessage(const HistoryRecord& message)
{
    ContactRecord contact;
    users().get(message.userSign(), contact);
    // When the record has no sign after the lookup, the first eight characters of the message's
    // sign stand in as its nickname.
    if (contact.userSign().isEmpty())
        contact.setNickName(shortSign(message.userSign()));
    printMessage(contact, message.text(), message.time(), message.outgoing(), waitingNote(message.handle()));
}

// The note added to a message whose handle still waits in the outbox. It is empty when the handle
// does not wait or when there is no outbox.
QString ConsoleFrontEnd::waitingNote(std::uint32_t handle) const
{
    return core_.outbox() && core_.outbox()->isWaiting(handle)
        ? QStringLiteral("   (未送达: sent when the contact comes online; /resend sends it now)")
        : QString();
}

// Handles events on the main channel, and only for contacts that have a record.
void ConsoleFrontEnd::onMainEvent(const Event& data)
{
    ContactRecord contact;
    if (!users().get(data.key, contact))
        return;
    switch (data.code) {
    case evContactFound:
        // The sweep counts each contact that answers, for its closing line.
        sweep_.contactFound(data.key);
        print(QStringLiteral("* Found %1 (%2) at %3 in %4.")
                  .arg(displayName(data.key), oneLine(contact.userId()), oneLine(contact.lanIp()),
                       oneLine(contact.groupName())));
        break;
    case evMessageWaiting:
        // The sign is queued, so that /open without a name can reach it.
        sessions_.addWaiting(contact.userSign());
        // Each waiting message is printed once, as it arrives.
        if (const auto message = readChatMessage(data.text, QDateTime::currentDateTime()))
            printMessage(contact, message->text, message->time, false,
                         QStringLiteral("   (unread; /open %1)").arg(shortSign(contact.userSign())));
        break;
    default:
        break;
    }
}

void ConsoleFrontEnd::onAllEvent(const Event& data)
{
    // An outbox change whose text holds a count reports how many messages were sent; one with
    // empty text falls through.
    if (data.code == evOutboxChanged && !data.text.isEmpty()) {
        print(QStringLiteral("* %1 waiting message(s) sent to %2.").arg(data.text, displayName(data.key)));
        return;
    }
    if (data.code == evPictureArrived) {
        pictureArrived(data.text);
        return;
    }
    // Only changes to other contacts go further.
    if (data.code != evContactChanged || data.key.compare(ownSign, Qt::CaseInsensitive) == 0)
        return;
    ContactRecord contact;
    if (!users().get(data.key, contact))
        return;
    print(QStringLiteral("* %1 is %2 at %3.")
              .arg(displayName(data.key), shownStatus(contact.status()), oneLine(contact.lanIp())));
    // The open chat also gets the updated contact.
    if (contact.hasSign(openSign_))
        openContactChanged(contact);
}

// Reports the typing state of the open chat's peer.
void ConsoleFrontEnd::onPeerTyping(bool typing)
{
    print(typing ? QStringLiteral("* %1 正在输入...").arg(displayName(openSign_))
                 : QStringLiteral("* %1 stopped typing.").arg(displayName(openSign_)));
}

// Handles events from the open chat session, and only for contacts that have a record.
void ConsoleFrontEnd::onChatEvent(const Event& data)
{
    ContactRecord contact;
    if (!users().get(data.key, contact))
        return;
    switch (data.code) {
    case evChatMessage:
        // readChatMessage gives nothing for text it cannot read, and then nothing is printed; the
        // current time is passed along with the text.
        if (const auto message = readChatMessage(data.text, QDateTime::currentDateTime())) {
            printMessage(contact, message->text, message->time, false);
            fetchPicturesOf(message->text);
        }
        break;
    case evTyping:
        break; // the session tells when the typing starts and ends
    case evChatNotice:
        print(QStringLiteral("* %1").arg(oneLine(data.text)));
        break;
    default:
        break;
    }
}

} // namespace telmir
