#include "chat_window.h"

#include "chat/message_form.h"
#include "codec/share.h"
#include "core/chat_session.h"
#include "store/contact_store.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QPointer>

namespace {

QHash<QString, QPointer<TfrmMessage>>& OpenForms()
{
    static QHash<QString, QPointer<TfrmMessage>> forms; // by lower-case sign
    return forms;
}

QString FormKey(const QString& sign) { return sign.toLower(); }

// A new chat opens in the middle of the screen, each further one a little lower and to the
// right, so none hides another completely.
void PlaceNewForm(TfrmMessage* form)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    constexpr int CascadeStep = 24;
    const int shift = CascadeStep * int(OpenForms().size() % 8);
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), form->size());
    frame.moveCenter(area.center());
    frame.translate(shift, shift);
    form->move(frame.topLeft().x() < area.left() ? area.left() : frame.left(),
               frame.topLeft().y() < area.top() ? area.top() : frame.top());
}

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

TfrmMessage* OpenTalkForm(const QString& sign, telmir::ChatSessions& sessions)
{
    telmir::ChatSession* session = sessions.open(sign);
    if (!session)
        return nullptr; // the own sign, or not a contact
    if (auto* open = static_cast<TfrmMessage*>(FindTalkForm(sign))) {
        BringUp(open);
        return open;
    }
    auto* form = new TfrmMessage(*session);
    PlaceNewForm(form);
    OpenForms().insert(FormKey(sign), form);
    QObject::connect(form, &TfrmMessage::Unbound, &sessions, [&sessions](const QString& closed) {
        OpenForms().remove(FormKey(closed));
        sessions.close(closed);
    });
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
