// The engine's event handling and the commands the front ends share.
#include "udpcore.h"

#include "codec/share.h"
#include "codec/xml_reader.h"
#include "codec/xml_record.h"
#include "core/chat_commands.h"
#include "core/event_codes.h"
#include "core/model_context.h"
#include "core/front_end.h"
#include "core/message_model.h"
#include "core/presence_model.h"
#include "core/services.h"
#include "store/chat_store.h"
#include "store/contact_store.h"
#include "store/image_cache.h"
#include "store/user_settings.h"

#include <QDir>

void Tudpcore::MakeUserFolders()
{
    EnsureFolder(UserFolder());
    EnsureFolder(UserImagesFolder());
}

void Tudpcore::LoadUserData()
{
    MakeUserFolders();
    LoadUserSettings();
    users_->Clear();
    users_->Load();
    images_->LoadCache();
    chats_->Clear();
    chats_->Load();
}

void Tudpcore::SaveUserData()
{
    users_->Save();
    chats_->Save();
    SaveUserSettings();
}

void Tudpcore::ChangeOwnStatus(int status)
{
    if (users_->Modify(OwnSign, [status](TContactRecord& own) { own.SetStatus(status); }))
        AnnounceStatus(opStatusChange);
}

bool Tudpcore::SendChatMessage(const QString& sign, const QString& text, QString* sent)
{
    return SendInstantMessage(TModelContext{*users_, *chats_, *events_, *this}, sign, text, sent);
}

void Tudpcore::SendTypingNotice(const QString& sign, bool active) { ::SendTypingNotice(*this, sign, active); }

void Tudpcore::ShowNotice(const QString& sign, const QString& text)
{
    TContactRecord contact;
    if (users_->Get(sign, contact) && contact.ChatWindow() != 0)
        events_->PostToChat(evChatNotice, contact.UserSign(), text);
}

QList<TChatRecord> Tudpcore::TakeUnread(const QString& sign) { return chats_->MarkReadFrom(sign); }

namespace {

// Stores a received message. One whose time cannot be read is kept with the time it arrived.
void StoreReceived(Tchat& chats, const QString& sign, const QString& record, bool read)
{
    if (chats.AddMessage(sign, record, false, read))
        return;
    QString repaired = record;
    const QString sent = GetXmlValue(record, u"dt");
    SetXmlValue(repaired, u"dt", DateTimeText(QDateTime::currentDateTime()));
    chats.AddMessage(sign, repaired, false, read);
    WriteLog(QStringLiteral("A message from %1 carried the unreadable time \"%2\"; it was stored with the time it arrived.")
                 .arg(sign, sent));
}

} // namespace

void Tudpcore::DoCoreEvent(const TEventData& data)
{
    switch (data.Code) {
    case evChatMessage: {
        TContactRecord sender;
        if (!users_->Get(data.Key, sender))
            return;
        const QString sign = sender.UserSign();
        if (sender.ChatWindow() != 0) {
            events_->PostToChat(evChatMessage, sign, data.Text);
            StoreReceived(*chats_, sign, data.Text, true);
        } else if (Settings.newmsgpopup && Services.FrontEnd) {
            StoreReceived(*chats_, sign, data.Text, false);
            Services.FrontEnd->ShowChatWindow(sign);
        } else {
            StoreReceived(*chats_, sign, data.Text, false);
            events_->PostToMain(evMessageWaiting, sign);
        }
        break;
    }
    case evNotice:
        if (Services.FrontEnd)
            Services.FrontEnd->ShowHint(data.Key, data.Text);
        break;
    default:
        break; // sessions arrive with later front-end parts
    }
}
