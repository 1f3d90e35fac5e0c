// The engine's event handling and the commands the front ends share.
#include "udpcore.h"

#include "codec/share.h"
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

bool Tudpcore::LoadUserData(QString* error)
{
    MakeUserFolders();
    LoadUserSettings();
    users_->Clear();
    users_->Load();
    images_->LoadCache();
    chats_->Clear();
    chats_->Load();
    PublishSettings();
    // A store kept aside starts afresh; one that cannot be read or moved aside stops the start,
    // or the user would run with no identity and lose whatever is written next.
    for (const auto& [attached, file] : {std::pair{users_->Attached(), Tuser::FileName()},
                                         std::pair{chats_->Attached(), Tchat::FileName()}}) {
        if (!attached) {
            if (error)
                *error = QStringLiteral("%1 cannot be read.").arg(QDir::toNativeSeparators(file));
            return false;
        }
    }
    return true;
}

void Tudpcore::SaveUserData()
{
    users_->Save();
    chats_->Save();
    SaveUserSettings();
}

void Tudpcore::ChangeOwnStatus(int status)
{
    if (users_->Modify(values_.Get()->OwnSign, [status](TContactRecord& own) { own.SetStatus(status); }))
        AnnounceStatus(telmir::Operation::StatusChange);
}

bool Tudpcore::SendChatMessage(const QString& sign, const QString& text, QString* sent)
{
    return SendInstantMessage(Context(), sign, text, sent);
}

void Tudpcore::SendTypingNotice(const QString& sign, bool active) { ::SendTypingNotice(*this, sign, active); }

void Tudpcore::ShowNotice(const QString& sign, const QString& text)
{
    TContactRecord contact;
    if (users_->Get(sign, contact) && contact.ChatWindow() != 0)
        events_->PostToChat(evChatNotice, contact.UserSign(), text);
}

QList<TChatRecord> Tudpcore::TakeUnread(const QString& sign) { return chats_->MarkReadFrom(sign); }

void Tudpcore::DoCoreEvent(const TEventData& data)
{
    switch (data.Code) {
    case evChatMessage:
        ShowReceivedMessage(data);
        break;
    case evNotice:
        if (Services.FrontEnd)
            Services.FrontEnd->ShowHint(data.Key, data.Text);
        break;
    default:
        break; // sessions arrive with later front-end parts
    }
}

void Tudpcore::ShowReceivedMessage(const TEventData& data)
{
    TContactRecord sender;
    if (!users_->Get(data.Key, sender))
        return; // deleted since: the message stays in the history
    const QString sign = sender.UserSign();
    const std::uint32_t handle = data.MessageHandle;
    if (sender.ChatWindow() != 0) {
        // Stored read: show it. Stored unread: show it unless the chat, opening meanwhile,
        // showed it already with the other unread messages.
        if (data.MessageRead || handle == 0 || chats_->SetRead(handle, true))
            events_->PostToChat(evChatMessage, sign, data.Text);
        return;
    }
    // Its chat closed before it could be shown: it waits unread like any other.
    if (data.MessageRead && handle != 0)
        chats_->SetRead(handle, false);
    if (Settings.newmsgpopup && Services.FrontEnd)
        Services.FrontEnd->ShowChatWindow(sign);
    else
        events_->PostToMain(evMessageWaiting, sign, data.Text);
}
