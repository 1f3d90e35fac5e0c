#include "chat_window.h"

#include "chat/message_form.h"
#include "codec/share.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "store/contact_store.h"

#include <QHash>
#include <QPointer>

namespace {

QHash<QString, QPointer<TfrmMessage>>& OpenForms()
{
    static QHash<QString, QPointer<TfrmMessage>> forms; // by lower-case sign
    return forms;
}

QString FormKey(const QString& sign) { return sign.toLower(); }

void BringUp(TfrmMessage* form)
{
    if (form->isMinimized())
        form->showNormal();
    else
        form->show();
    form->raise();
    form->activateWindow();
}

} // namespace

TTalkForm* OpenTalkForm(const QString& sign)
{
    const TModelContext context{Users(), Chats(), Events(), Core()};
    return OpenTalkForm(sign, context);
}

TfrmMessage* OpenTalkForm(const QString& sign, const TModelContext& context)
{
    if (sign.isEmpty() || sign.compare(OwnSign, Qt::CaseInsensitive) == 0 || !context.Users.Exists(sign))
        return nullptr;
    if (auto* open = static_cast<TfrmMessage*>(FindTalkForm(sign))) {
        BringUp(open);
        return open;
    }
    auto* form = new TfrmMessage(context);
    form->BindContact(sign);
    OpenForms().insert(FormKey(sign), form);
    QObject::connect(form, &TfrmMessage::Unbound, [](const QString& closed) { OpenForms().remove(FormKey(closed)); });
    BringUp(form);
    form->FormShow();
    return form;
}

TTalkForm* FindTalkForm(const QString& sign)
{
    const auto found = OpenForms().constFind(FormKey(sign));
    return found == OpenForms().constEnd() ? nullptr : found->data();
}

void CloseAllTalkForms()
{
    const auto forms = OpenForms().values();
    for (const QPointer<TfrmMessage>& form : forms) {
        if (!form)
            continue;
        form->CloseWithoutAsking();
        delete form.data(); // the event loop may be over: no deferred deletion
    }
    OpenForms().clear();
}

TChatWindowHooks& ChatWindowHooks()
{
    static TChatWindowHooks hooks;
    return hooks;
}
