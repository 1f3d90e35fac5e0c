/*
 * Keeps a registry of open chat windows keyed by the lower-cased contact sign, and opens, finds,
 * closes and surveys them. openTalkForm asks the sessions for a chat first, reuses a registered
 * window if there is one, and otherwise creates, places and registers a new one. When the window
 * reports unbound, it is unregistered and its session is closed. The entries are QPointers, so a
 * window destroyed elsewhere reads as null and is skipped.
 */
#include "chat_window_hooks.h"

#include "chat/chat_window.h"
#include "codec/share.h"
#include "core/chat_session.h"
#include "core/quit_losses.h"
#include "store/contact_store.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QPointer>

namespace telmir {

namespace {

// A function-local static, built on first use; the keys are lower-cased so that different letter
// cases of one sign find the same window.
QHash<QString, QPointer<ChatWindow>>& openForms()
{
    static QHash<QString, QPointer<ChatWindow>> forms; // by lower-case sign
    return forms;
}

QString formKey(const QString& sign) { return sign.toLower(); }

// A new chat opens in the middle of the screen, each further one a little lower and to the
// right, so none hides another completely.
void placeNewForm(ChatWindow* form)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    constexpr int CascadeStep = 24;
    // The shift counts the windows already open, modulo 8: with 3 open, the new window moves 72
    // pixels right and down, and the ninth starts again at the centre.
    const int shift = CascadeStep * int(openForms().size() % 8);
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), form->size());
    frame.moveCenter(area.center());
    frame.translate(shift, shift);
    // Only the left and top edges are clamped into the available area, so a window larger than the
    // screen is pinned to its top-left corner.
    form->move(frame.topLeft().x() < area.left() ? area.left() : frame.left(),
               frame.topLeft().y() < area.top() ? area.top() : frame.top());
}

void bringUp(ChatWindow* form)
{
    // A minimized window needs showNormal; show alone would leave it minimized.
    if (form->isMinimized())
        form->showNormal();
    else
        form->show();
    form->raise();
    form->activateWindow();
}

} // namespace

ChatWindow* openTalkForm(const QString& sign, telmir::ChatSessions& sessions)
{
    telmir::ChatSession* session = sessions.open(sign);
    if (!session)
        return nullptr; // the own sign, or not a contact
    // The session is opened before the lookup, so an existing window is reused only for a sign the
    // sessions accept; the cast relies on the registry holding only ChatWindow objects.
    if (auto* open = static_cast<ChatWindow*>(findTalkForm(sign))) {
        bringUp(open);
        return open;
    }
    auto* form = new ChatWindow(*session);
    placeNewForm(form);
    openForms().insert(formKey(sign), form);
    // The entry is removed by the sign the window reports, lower-cased like the key; with sessions
    // as the context object, the connection ends when sessions is destroyed.
    QObject::connect(form, &ChatWindow::unbound, &sessions, [&sessions](const QString& closed) {
        openForms().remove(formKey(closed));
        sessions.close(closed);
    });
    bringUp(form);
    form->formShow();
    return form;
}

ChatWindowFrame* findTalkForm(const QString& sign)
{
    const auto found = openForms().constFind(formKey(sign));
    return found == openForms().constEnd() ? nullptr : found->data();
}

void closeAllTalkForms()
{
    // A copy of the values is walked, because closing a window may emit unbound, whose handler
    // removes entries from the hash.
    const auto forms = openForms().values();
    for (const QPointer<ChatWindow>& form : forms) {
        if (!form)
            continue;
        form->closeWithoutAsking();
        delete form.data(); // the event loop may be over: no deferred deletion
    }
    openForms().clear();
}

QuitLosses talkFormLosses()
{
    QuitLosses losses;
    for (const QPointer<ChatWindow>& form : std::as_const(openForms()))
        if (form)
            form->addQuitLosses(losses);
    return losses;
}

ChatWindowHooks& chatWindowHooks()
{
    static ChatWindowHooks hooks;
    return hooks;
}

} // namespace telmir
